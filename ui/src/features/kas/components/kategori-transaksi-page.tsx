import { PlusIcon, SearchIcon } from "lucide-react";
import { useState } from "react";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import type { RowAction } from "@/components/list/row-menu";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { isActiveRecord, useKategoriTransaksiQuery, type KategoriTransaksi } from "../api/queries";
import type { TipeKategori } from "../api/kategori-transaksi-service";
import { useKategoriTransaksiMutations } from "../hooks/use-kategori-transaksi";
import {
  anyKategoriFilter,
  filterKategoriTransaksi,
  kategoriTransaksiSchema,
  NO_KATEGORI_FILTER,
  TIPE_KATEGORI,
  tipeLabel,
  toggleAktif,
  type KategoriTransaksiFilter,
  type KategoriTransaksiForm,
} from "../lib/kategori-rules";

const TIPE_ITEMS = TIPE_KATEGORI.map(([value, label]) => ({ value, label }));
type TipeItem = (typeof TIPE_ITEMS)[number];

function TipeBadge({ tipe }: { tipe: string | undefined }) {
  const variant = tipe === "pendapatan" ? "default" : tipe === "hpp" ? "secondary" : "outline";
  return <Badge variant={variant}>{tipeLabel(tipe)}</Badge>;
}

const COLUMNS: ListColumn<KategoriTransaksi>[] = [
  { header: "Kode", cell: (k) => <span className="font-medium">{k.kode}</span> },
  { header: "Nama", cell: (k) => k.nama },
  { header: "Tipe", cell: (k) => <TipeBadge tipe={k.tipe} /> },
  {
    header: "Status",
    cell: (k) => (isActiveRecord(k) ? <Badge variant="default">Aktif</Badge> : <Badge variant="secondary">Tidak Aktif</Badge>),
  },
];

export function KategoriTransaksiPage({ embedded = false }: { embedded?: boolean }) {
  const [filter, setFilter] = useState<KategoriTransaksiFilter>(NO_KATEGORI_FILTER);
  const [opened, setOpened] = useState<{ row: KategoriTransaksi | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<KategoriTransaksi | null>(null);
  const list = useKategoriTransaksiQuery(null);
  const close = () => setOpened(null);
  const { createKategoriMutation, updateKategoriMutation, deleteKategoriMutation } = useKategoriTransaksiMutations({
    saved: close,
    deleted: () => setToDelete(null),
  });
  const rows = list.data ? filterKategoriTransaksi(list.data, filter) : undefined;
  const actions: RowAction<KategoriTransaksi>[] = [
    { label: "Edit", onSelect: (row) => setOpened({ row, n: Date.now() }) },
    { label: "Hapus", variant: "destructive", onSelect: setToDelete },
  ];
  const add = (
    <Button onClick={() => setOpened({ row: null, n: Date.now() })}>
      <PlusIcon /> Tambah Kategori
    </Button>
  );
  const aktif = (pressed: boolean) => setFilter((f) => ({ ...f, aktif: toggleAktif(f.aktif, pressed) }));

  return (
    <div className={embedded ? "space-y-4" : "space-y-4 p-6"}>
      {embedded ? (
        <div className="flex justify-end">{add}</div>
      ) : (
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <h1 className="text-2xl font-bold tracking-tight">Kategori Transaksi</h1>
            <p className="text-sm text-muted-foreground">Kelola kategori transaksi untuk pembukuan (Pendapatan, HPP, Biaya Operasional)</p>
          </div>
          {add}
        </div>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            className="pl-8"
            placeholder="Cari kode atau nama kategori..."
            value={filter.search}
            onChange={(e) => setFilter((f) => ({ ...f, search: e.target.value }))}
          />
        </div>
        <SearchableSelect<TipeItem>
          className="w-52"
          items={TIPE_ITEMS}
          value={filter.tipe}
          onSelect={(tipe) => setFilter((f) => ({ ...f, tipe }))}
          placeholder="Filter Tipe"
          searchPlaceholder="Cari tipe..."
          allLabel="Semua Tipe"
          itemKey={(t) => t.value}
          itemLabel={(t) => t.label}
        />
        <Button variant={filter.aktif === true ? "default" : "outline"} aria-pressed={filter.aktif === true} onClick={() => aktif(true)}>
          Aktif
        </Button>
        <Button variant={filter.aktif === false ? "default" : "outline"} aria-pressed={filter.aktif === false} onClick={() => aktif(false)}>
          Tidak Aktif
        </Button>
        {anyKategoriFilter(filter) && (
          <Button variant="ghost" onClick={() => setFilter(NO_KATEGORI_FILTER)}>
            Reset Filter
          </Button>
        )}
      </div>
      <ListTable
        columns={COLUMNS}
        rows={rows}
        rowKey={(k) => k.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
      />
      {opened && (
        <KategoriTransaksiDialog
          key={opened.n}
          row={opened.row}
          isPending={createKategoriMutation.isPending || updateKategoriMutation.isPending}
          onClose={close}
          onSubmit={(f) => {
            // An edit sends the code it was opened with: the field is locked, the server refuses a change.
            if (opened.row) updateKategoriMutation.mutate({ id: opened.row.id, values: f });
            else createKategoriMutation.mutate(f);
          }}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Kategori Transaksi?"
        isPending={deleteKategoriMutation.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && deleteKategoriMutation.mutate(toDelete.id)}
        description={
          <>
            Apakah Anda yakin ingin menghapus kategori transaksi <b>{toDelete?.nama}</b>? Tindakan ini akan menonaktifkan kategori transaksi (soft delete).
          </>
        }
      />
    </div>
  );
}

const asTipe = (t: string | undefined): TipeKategori | undefined =>
  t === "pendapatan" || t === "hpp" || t === "biaya_operasional" ? t : undefined;

function KategoriTransaksiDialog({
  row,
  isPending,
  onSubmit,
  onClose,
}: {
  row: KategoriTransaksi | null;
  isPending: boolean;
  onSubmit: (f: KategoriTransaksiForm) => void;
  onClose: () => void;
}) {
  const form = useZodForm(kategoriTransaksiSchema, {
    defaultValues: row
      ? { kode: row.kode ?? "", nama: row.nama, tipe: asTipe(row.tipe), isActive: isActiveRecord(row) }
      : { kode: "", nama: "", tipe: "biaya_operasional", isActive: true },
  });
  return (
    <Dialog open onOpenChange={(o) => !o && !isPending && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{row ? "Edit Kategori Transaksi" : "Tambah Kategori Transaksi Baru"}</DialogTitle>
          <DialogDescription>{row ? "Ubah informasi kategori transaksi" : "Tambahkan kategori transaksi baru ke sistem"}</DialogDescription>
        </DialogHeader>
        <form className="grid gap-4" onSubmit={(e) => void form.handleSubmit(onSubmit)(e)}>
          <ControlledField
            control={form.control}
            name="kode"
            label="Kode "
            required
            id="kt-kode"
            help="Format: Huruf besar, angka, atau tanda hubung (contoh: BIAYA-GAJI)"
          >
            {(field) => <Input {...field} disabled={row !== null} placeholder="BIAYA-GAJI" />}
          </ControlledField>
          <ControlledField control={form.control} name="nama" label="Nama " required id="kt-nama">
            {(field) => <Input {...field} placeholder="Gaji & Upah (termasuk PPh 21)" />}
          </ControlledField>
          <ControlledField control={form.control} name="tipe" label="Tipe " required id="kt-tipe">
            {(field) => (
              <SearchableSelect<TipeItem>
                items={TIPE_ITEMS}
                value={field.value}
                onSelect={(v) => field.onChange(v)}
                placeholder="Pilih tipe"
                searchPlaceholder="Cari tipe..."
                itemKey={(t) => t.value}
                itemLabel={(t) => t.label}
              />
            )}
          </ControlledField>
          <ControlledField control={form.control} name="isActive" label="" id="kt-active" help="Nonaktifkan untuk soft delete">
            {(field) => (
              <div className="flex items-center gap-2">
                <Checkbox id="kt-active" checked={field.value !== false} onCheckedChange={(c) => field.onChange(c === true)} />
                <Label htmlFor="kt-active">Is Active</Label>
              </div>
            )}
          </ControlledField>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={isPending} onClick={onClose}>
              Batal
            </Button>
            <Button type="submit" disabled={isPending}>
              {row ? "Update" : "Simpan"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
