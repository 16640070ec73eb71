import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Loader2Icon, SearchIcon } from "lucide-react";
import { useState } from "react";
import { z } from "zod";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { ActiveBadge } from "@/components/form/status-badge";
import { Dash, ListPageHeader } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { FilterActions } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { upperCase } from "@/lib/input-rules";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { RIGHTS } from "@/lib/rights";
import { cn } from "@/lib/utils";
import { useListFilters } from "@/stores/saved-filters";
import { millQueries } from "@/entities/mill/api";
import { perusahaanApi, perusahaanKeys } from "@/entities/perusahaan/api";
import type { Perusahaan, PerusahaanListFilters } from "@/entities/perusahaan/types";
import { usePerusahaanWrites } from "../../api/perusahaan-writes";
import { assignableMills, initialMillSelection, searchMills, toggleAll } from "../../lib/mill-assignment";
import { ControlledField } from "@/components/form/controlled-field";
import { CHECKED_ON_SUBMIT, useZodForm } from "@/components/form/use-zod-form";
import { RuleInput } from "../fields";

// The texts wrap within their columns, so every column, Status included, stays in view on a
// 1024 px window.
const WRAP = "min-w-[6rem] whitespace-normal [overflow-wrap:anywhere]";
const COLUMNS: ListColumn<Perusahaan>[] = [
  { header: "Nama PT", cell: (p) => <span className="font-semibold">{p.nama}</span>, className: WRAP },
  { header: "Email", cell: (p) => <Dash value={p.email} />, className: WRAP },
  { header: "Alamat", cell: (p) => <Dash value={p.alamat} />, className: cn(WRAP, "min-w-[8rem]") },
  { header: "Kontak PIC", cell: (p) => <Dash value={p.kontakPic} />, className: WRAP },
  { header: "No HP", cell: (p) => <Dash value={p.noHp} /> },
  {
    header: "Jumlah Mill",
    cell: (p) => <span className="inline-flex rounded-full border px-2 py-0.5 text-xs whitespace-nowrap">{p.jumlahMill ?? 0} mill</span>,
    className: "whitespace-normal",
  },
  { header: "Status", cell: (p) => <ActiveBadge active={p.isActive} /> },
];

const NO_FILTERS = { search: "" };

export function PerusahaanPage() {
  const [page, setPage] = useState(1);
  const { filters, setFilters, resetFilters } = useListFilters("perusahaan", NO_FILTERS);
  const [opened, setOpened] = useState<{ row: Perusahaan | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<Perusahaan | null>(null);
  const shown: PerusahaanListFilters = { page, limit: DEFAULT_LIMIT, search: filters.search || undefined };
  const list = useQuery({
    queryKey: perusahaanKeys.list(shown),
    placeholderData: keepPreviousData,
    queryFn: async () => {
      try {
        return await perusahaanApi.list(shown);
      } catch (error) {
        console.error("[PERUSAHAAN-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
  });
  const reset = () => {
    resetFilters();
    setPage(1);
  };
  const openEdit = async (row: Perusahaan) => {
    try {
      setOpened({ row: await perusahaanApi.byId(row.id, true), n: Date.now() });
    } catch (error) {
      console.error("Failed to fetch perusahaan with mills:", error);
      setOpened({ row, n: Date.now() });
    }
  };
  const close = () => setOpened(null);
  const { create, update, remove } = usePerusahaanWrites<CompanyForm>({ saved: close, deleted: () => setToDelete(null) });
  const actions: RowAction<Perusahaan>[] = [
    { label: "Edit", permission: RIGHTS.perusahaan.update, onSelect: (row) => void openEdit(row) },
    { label: "Hapus", permission: RIGHTS.perusahaan.delete, variant: "destructive", onSelect: setToDelete },
  ];
  return (
    <div className="space-y-4 p-6">
      <ListPageHeader
        title="Master Data - PT"
        subtitle="Kelola data PT (Perusahaan) dan grouping mill"
        helpTitle="Tentang PT"
        help={[
          { label: "Apa ini", body: "Daftar PT (perusahaan) sebagai payung/grouping beberapa mill di bawahnya." },
          { label: "Isi", body: "Nama PT dan mill-mill yang bernaung di dalamnya. Dipakai untuk laporan & rekap per-PT." },
          { label: "Tips", body: "Tambah PT dulu sebelum tambah mill, karena tiap mill perlu memilih PT induk." },
        ]}
        addLabel="Tambah PT"
        addPermission={RIGHTS.perusahaan.create}
        onAdd={() => setOpened({ row: null, n: Date.now() })}
      />
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            className="pl-8"
            placeholder="Cari nama PT..."
            value={filters.search}
            onChange={(e) => {
              setFilters({ search: e.target.value });
              setPage(1);
            }}
          />
        </div>
        <FilterActions className="ml-auto" onRefresh={() => void list.refetch()} isRefreshing={list.isFetching} onReset={reset} />
      </div>
      <ListTable
        columns={COLUMNS}
        rows={list.data?.data}
        rowKey={(p) => p.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={list.data?.meta}
        onPageChange={setPage}
      />
      {opened && (
        <PerusahaanDialog
          key={opened.n}
          row={opened.row}
          isPending={create.isPending || update.isPending}
          onClose={close}
          onSubmit={(f) => (opened.row ? update.mutate({ id: opened.row.id, f }) : create.mutate(f))}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus PT?"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            Apakah Anda yakin ingin menghapus PT <b>{toDelete?.nama}</b>? Tindakan ini tidak dapat dibatalkan. Semua mill yang ter-assign ke PT ini akan di-unassign
            (ptId = null).
          </>
        }
      />
    </div>
  );
}

const optional = (max: number, message: string) => z.string().max(max, { error: message }).nullable();
const companySchema = z.object({
  nama: z.string().min(1, { error: "Nama PT wajib diisi" }).max(200, { error: "Nama PT maksimal 200 karakter" }),
  email: z.email({ error: "Email tidak valid" }).nullable(),
  alamat: optional(500, "Alamat maksimal 500 karakter"),
  kontakPic: optional(100, "Kontak PIC maksimal 100 karakter"),
  noHp: optional(20, "No HP maksimal 20 karakter"),
  millIds: z.array(z.uuid()).default([]),
});
type CompanyForm = z.infer<typeof companySchema>;

function PerusahaanDialog({
  row,
  isPending,
  onSubmit,
  onClose,
}: {
  row: Perusahaan | null;
  isPending: boolean;
  onSubmit: (f: CompanyForm) => void;
  onClose: () => void;
}) {
  // Optional fields stay null until typed in; emptied again they hold "".
  const form = useZodForm(companySchema, {
    defaultValues: { nama: row?.nama ?? "", email: row?.email ?? null, alamat: row?.alamat ?? null, kontakPic: row?.kontakPic ?? null, noHp: row?.noHp ?? null },
    ...CHECKED_ON_SUBMIT,
  });
  const [search, setSearch] = useState("");
  const [chosen, setChosen] = useState<string[] | undefined>(undefined);
  const mills = useQuery(millQueries.rows({ isActive: true, limit: 1000 }));
  const selected = chosen ?? initialMillSelection(row, mills.data) ?? [];
  const available = assignableMills(mills.data ?? [], row?.id);
  const shown = searchMills(available, search);
  const elsewhere = row ? (mills.data ?? []).filter((m) => selected.includes(m.id) && m.ptId && m.ptId !== row.id) : [];
  const toggle = (id: string) => setChosen(selected.includes(id) ? selected.filter((x) => x !== id) : [...selected, id]);
  const allShownChosen = shown.length > 0 && shown.every((m) => selected.includes(m.id));

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-[860px]">
        <DialogHeader>
          <DialogTitle>{row ? "Edit PT" : "Tambah PT Baru"}</DialogTitle>
          <DialogDescription>{row ? "Ubah informasi PT dan mill assignments" : "Tambahkan PT baru dan assign mill ke grup PT"}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-6 md:grid-cols-2"
          onSubmit={(e) => {
            // The mill choice lives beside the form: it waits for the mill list to be read.
            form.setValue("millIds", selected);
            void form.handleSubmit(onSubmit)(e);
          }}
        >
          <section className="grid content-start gap-3">
            <h3 className="font-semibold">Informasi PT</h3>
            <ControlledField control={form.control} name="nama" label="Nama PT *" id="pt-nama">
              {({ onChange, ...field }) => <RuleInput {...field} rule={upperCase} onValue={onChange} />}
            </ControlledField>
            <ControlledField control={form.control} name="email" label="Email" id="pt-email">
              {(field) => <Input type="email" {...field} value={field.value ?? ""} />}
            </ControlledField>
            <ControlledField control={form.control} name="noHp" label="No HP" id="pt-nohp">
              {(field) => <Input placeholder="08123456789" {...field} value={field.value ?? ""} />}
            </ControlledField>
            <ControlledField control={form.control} name="kontakPic" label="Kontak PIC" id="pt-pic">
              {(field) => <Input {...field} value={field.value ?? ""} />}
            </ControlledField>
            <ControlledField control={form.control} name="alamat" label="Alamat" id="pt-alamat">
              {(field) => <Textarea rows={2} {...field} value={field.value ?? ""} />}
            </ControlledField>
          </section>
          <section className="grid content-start gap-3">
            <h3 className="font-semibold">Mill dalam Grup PT</h3>
            <Input placeholder="Cari mill..." value={search} onChange={(e) => setSearch(e.target.value)} />
            {mills.isLoading ? (
              <div className="flex justify-center py-6">
                <Loader2Icon className="size-5 animate-spin" />
              </div>
            ) : (
              <div className="rounded-md border">
                {shown.length > 0 && (
                  <label className="flex items-center gap-2 border-b px-3 py-2 text-sm font-medium">
                    <Checkbox checked={allShownChosen} onCheckedChange={() => setChosen(toggleAll(selected, shown))} />
                    Pilih Semua ({shown.length} mill)
                  </label>
                )}
                <div className="max-h-64 overflow-y-auto" data-testid="mill-choices">
                  {shown.length === 0 ? (
                    <p className="px-3 py-4 text-center text-sm text-muted-foreground">
                      {search ? "Tidak ada mill ditemukan" : "Tidak ada mill yang tersedia (semua mill sudah ter-assign ke PT lain)"}
                    </p>
                  ) : (
                    shown.map((m) => (
                      <label key={m.id} className="flex items-start gap-2 px-3 py-2 text-sm hover:bg-muted/50" title={`${m.kode} - ${m.nama}`}>
                        <Checkbox className="mt-0.5" checked={selected.includes(m.id)} onCheckedChange={() => toggle(m.id)} />
                        <span className="min-w-0">
                          <span className="block truncate font-medium">
                            {m.kode} - {m.nama}
                          </span>
                          {m.alamat && <span className="block truncate text-xs text-muted-foreground">{m.alamat}</span>}
                        </span>
                      </label>
                    ))
                  )}
                </div>
              </div>
            )}
            <p className="text-xs text-muted-foreground">
              {selected.length} mill terpilih dari {available.length} tersedia
            </p>
            {elsewhere.length > 0 && (
              <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
                <div className="font-medium">Peringatan: Mill berikut sudah ter-assign ke PT lain</div>
                <ul className="mt-1 list-disc pl-5">
                  {elsewhere.map((m) => (
                    <li key={m.id}>
                      {m.kode} - {m.nama}
                    </li>
                  ))}
                </ul>
              </div>
            )}
          </section>
          <DialogFooter className="md:col-span-2">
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
