import { Loader2Icon, PlusIcon, SearchIcon } from "lucide-react";
import { useState } from "react";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import type { RowAction } from "@/components/list/row-menu";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { isActiveRecord, type KategoriAlokasiModal } from "../api/queries";
import { useKategoriAlokasiModalMutations, useKategoriAlokasiModalQuery } from "../hooks/use-kategori-alokasi-modal";
import { generateKategoriKode, kategoriAlokasiModalSchema, type KategoriAlokasiModalForm } from "../lib/kategori-rules";

const COLUMNS: ListColumn<KategoriAlokasiModal>[] = [
  { header: "Kode", cell: (k) => <span className="font-medium">{k.kode}</span> },
  { header: "Nama", cell: (k) => k.nama },
  { header: "Keterangan", cell: (k) => k.keterangan || "-" },
  {
    header: "Status",
    cell: (k) => (isActiveRecord(k) ? <Badge variant="default">Aktif</Badge> : <Badge variant="secondary">Tidak Aktif</Badge>),
  },
];

export function KategoriAlokasiModalPage({ embedded = false }: { embedded?: boolean }) {
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState("");
  // `n` makes each opening a fresh form.
  const [opened, setOpened] = useState<{ row: KategoriAlokasiModal | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<KategoriAlokasiModal | null>(null);
  const list = useKategoriAlokasiModalQuery(page, search);
  const close = () => setOpened(null);
  const { createMutation, updateMutation, deleteMutation } = useKategoriAlokasiModalMutations({
    saved: close,
    deleted: () => setToDelete(null),
  });
  const actions: RowAction<KategoriAlokasiModal>[] = [
    { label: "Edit", onSelect: (row) => setOpened({ row, n: Date.now() }) },
    { label: "Hapus", variant: "destructive", onSelect: setToDelete },
  ];
  const add = (
    <Button onClick={() => setOpened({ row: null, n: Date.now() })}>
      <PlusIcon /> Tambah Kategori
    </Button>
  );
  const meta = list.data?.meta ?? { page, limit: 10, total: 0, totalPages: 0 };
  const pending = createMutation.isPending || updateMutation.isPending;

  return (
    <div className={embedded ? "space-y-4" : "space-y-4 p-6"}>
      {embedded ? (
        <div className="flex justify-end">{add}</div>
      ) : (
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <h1 className="text-2xl font-bold tracking-tight">Kategori Alokasi Modal</h1>
            <p className="text-sm text-muted-foreground">Kelola kategori/template untuk alokasi modal</p>
          </div>
          {add}
        </div>
      )}
      <div className="relative w-full max-w-sm">
        <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          className="pl-8"
          placeholder="Cari kode atau nama kategori..."
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setPage(1);
          }}
        />
      </div>
      <ListTable
        columns={COLUMNS}
        rows={list.data?.data}
        rowKey={(k) => k.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={meta}
        onPageChange={setPage}
      />
      {opened && (
        <KategoriAlokasiModalDialog
          key={opened.n}
          row={opened.row}
          isPending={pending}
          onClose={close}
          onSubmit={(f) => {
            const values = { kode: f.kode, nama: f.nama, keterangan: f.keterangan ?? "" };
            if (opened.row) updateMutation.mutate({ id: opened.row.id, values: { ...values, isActive: isActiveRecord(opened.row) } });
            else createMutation.mutate({ ...values, isActive: true });
          }}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Kategori Alokasi Modal?"
        isPending={deleteMutation.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && deleteMutation.mutate(toDelete.id)}
        description={
          <>
            Apakah Anda yakin ingin menghapus kategori <b>{toDelete?.nama}</b>? Tindakan ini tidak dapat dibatalkan.
          </>
        }
      />
    </div>
  );
}

function KategoriAlokasiModalDialog({
  row,
  isPending,
  onSubmit,
  onClose,
}: {
  row: KategoriAlokasiModal | null;
  isPending: boolean;
  onSubmit: (f: KategoriAlokasiModalForm) => void;
  onClose: () => void;
}) {
  const form = useZodForm(kategoriAlokasiModalSchema, {
    defaultValues: { kode: row ? (row.kode ?? "") : generateKategoriKode(), nama: row?.nama ?? "", keterangan: row?.keterangan ?? "" },
  });
  return (
    <Dialog open onOpenChange={(o) => !o && !isPending && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{row ? "Edit Kategori Alokasi Modal" : "Tambah Kategori Alokasi Modal"}</DialogTitle>
          <DialogDescription>{row ? "Ubah informasi kategori alokasi modal" : "Tambahkan kategori alokasi modal baru"}</DialogDescription>
        </DialogHeader>
        <form className="grid gap-4" onSubmit={(e) => void form.handleSubmit(onSubmit)(e)}>
          <ControlledField control={form.control} name="kode" label="Kode " required id="kam-kode" help="Kode akan di-generate otomatis oleh sistem">
            {(field) => <Input {...field} readOnly disabled placeholder="Akan digenerate otomatis" />}
          </ControlledField>
          <ControlledField control={form.control} name="nama" label="Nama " required id="kam-nama">
            {(field) => <Input {...field} placeholder="Nama kategori" />}
          </ControlledField>
          <ControlledField control={form.control} name="keterangan" label="Keterangan" id="kam-keterangan">
            {(field) => <Textarea rows={3} {...field} value={field.value ?? ""} placeholder="Keterangan kategori (opsional)" />}
          </ControlledField>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={isPending} onClick={onClose}>
              Batal
            </Button>
            <Button type="submit" disabled={isPending}>
              {isPending ? (
                <>
                  <Loader2Icon className="animate-spin" /> Menyimpan...
                </>
              ) : row ? (
                "Update"
              ) : (
                "Simpan"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
