import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { AlertTriangleIcon, SearchIcon } from "lucide-react";
import { useState } from "react";
import { z } from "zod";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { ActiveBadge } from "@/components/form/status-badge";
import { Dash, ListPageHeader } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { FilterActions } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Textarea } from "@/components/ui/textarea";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { upperCase } from "@/lib/input-rules";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { RIGHTS } from "@/lib/rights";
import { useListFilters } from "@/stores/saved-filters";
import { hargaTbsService } from "@/entities/harga/api";
import { millApi, millKeys, millQueries } from "@/entities/mill/api";
import type { Mill, NamedListFilters } from "@/entities/mill/types";
import { perusahaanQueries } from "@/entities/perusahaan/api";
import { useMillWrites } from "../../api/mill-writes";
import { countMillIssues, millDataIssue, withCurrentPrice } from "../../lib/mill-issue";
import { ControlledField } from "@/components/form/controlled-field";
import { CHECKED_ON_SUBMIT, useZodForm } from "@/components/form/use-zod-form";
import { RuleInput } from "../fields";

const COLUMNS: ListColumn<Mill>[] = [
  { header: "Kode", cell: (m) => <span className="font-semibold">{m.kode}</span> },
  { header: "Nama", cell: (m) => m.nama },
  {
    header: "PT Nama",
    cell: (m) =>
      m.ptNama ? (
        <span className="font-semibold">{m.ptNama}</span>
      ) : (
        <span className="text-muted-foreground" title="Mill ini belum punya grup PT">
          - Belum ada PT -
        </span>
      ),
  },
  { header: "Alamat", cell: (m) => <Dash value={m.alamat} />, className: "max-w-[14rem] truncate" },
  { header: "Kontak PIC", cell: (m) => <Dash value={m.kontakPic} /> },
  {
    header: "Harga Kontrak TBS",
    cell: (m) =>
      typeof m.hargaKontrakTerbaru === "number" ? (
        <div>
          <div>{formatCurrency(m.hargaKontrakTerbaru)}</div>
          <div className="text-xs text-muted-foreground">Berlaku: {formatCalendarDay(m.tanggalHargaKontrak)}</div>
        </div>
      ) : (
        <span className="text-muted-foreground">- Belum ada harga -</span>
      ),
  },
  { header: "Status", cell: (m) => <ActiveBadge active={m.isActive} /> },
];

const tint = (m: Mill) => {
  const issue = millDataIssue(m);
  return issue === "no-pt" ? "bg-red-50 hover:bg-red-100" : issue === "nama-pt" ? "bg-amber-50 hover:bg-amber-100" : undefined;
};

/** Mills whose master data needs mending, counted over up to 1000 of them. */
function MillDataQualityNotice() {
  const { data } = useQuery(millQueries.rows({ limit: 1000 }));
  const { noPt, namaPt } = countMillIssues(data ?? []);
  if (noPt === 0 && namaPt === 0) return null;
  return (
    <div role="status" data-testid="mill-quality-notice" className="rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-900">
      <div className="flex items-center gap-2 font-semibold">
        <AlertTriangleIcon className="size-4" /> Beberapa data mill perlu diperbaiki
      </div>
      <ul className="mt-1 list-disc space-y-0.5 pl-5">
        {namaPt > 0 && (
          <li>
            {namaPt} mill (baris <span className="font-semibold text-amber-600">kuning</span>): nama masih pakai nama PT. Tulis <b>nama mill yang asli</b> (mis.
            &quot;PT SAWIT JAYA&quot; → &quot;Sawit Jaya&quot;). Nama PT cukup di kolom PT.
          </li>
        )}
        {noPt > 0 && (
          <li>
            {noPt} mill (baris <span className="font-semibold text-red-600">merah</span>): belum punya PT. Klik kanan baris → Edit → pilih PT.
          </li>
        )}
      </ul>
    </div>
  );
}

const NO_FILTERS = { search: "" };

export function MillPage() {
  const [page, setPage] = useState(1);
  const { filters, setFilters, resetFilters } = useListFilters("mills", NO_FILTERS);
  const [opened, setOpened] = useState<{ row: Mill | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<Mill | null>(null);

  const shown: NamedListFilters = { page, limit: DEFAULT_LIMIT, search: filters.search || undefined };
  const list = useQuery({
    queryKey: millKeys.joined("with-current-price", shown),
    placeholderData: keepPreviousData,
    queryFn: async () => {
      let result;
      try {
        result = await millApi.list(shown);
      } catch (error) {
        console.error("[MILL-PAGE] Error in queryFn:", error);
        throw error;
      }
      try {
        return { ...result, data: withCurrentPrice(result.data, await hargaTbsService.getCurrentHargaTbs()) };
      } catch (error) {
        // The list stays useful without its price column.
        console.warn("[MILL-PAGE] Failed to fetch current harga TBS:", error);
        return result;
      }
    },
  });
  const search = (text: string) => {
    setFilters({ search: text });
    setPage(1);
  };
  const reset = () => {
    resetFilters();
    setPage(1);
  };

  const close = () => setOpened(null);
  const { create, update, remove } = useMillWrites({ saved: close, deleted: () => setToDelete(null) });
  const actions: RowAction<Mill>[] = [
    { label: "Edit", permission: RIGHTS.mill.update, onSelect: (row) => setOpened({ row, n: Date.now() }) },
    { label: "Hapus", permission: RIGHTS.mill.delete, variant: "destructive", onSelect: setToDelete },
  ];

  return (
    <div className="space-y-4 p-6">
      <ListPageHeader
        title="Master Data - Mill/PKS"
        subtitle="Kelola data Mill/PKS (Pabrik Kelapa Sawit)"
        helpTitle="Tentang Mill/PKS"
        help={[
          {
            label: "Apa ini",
            body: "Daftar Mill/PKS (Pabrik Kelapa Sawit) tujuan jual TBS. Jadi acuan di seluruh transaksi: reflas, nota, berita acara, sampai pembayaran.",
          },
          { label: "Isi", body: "Nama mill beserta PT induknya. Tiap mill wajib punya PT induk supaya laporan & rekap per-PT rapi." },
          { label: "Tips", body: "Kalau mill baru belum muncul di dropdown transaksi, cek dulu sudah ditambah di sini." },
        ]}
        addLabel="Tambah Mill"
        addPermission={RIGHTS.mill.create}
        onAdd={() => setOpened({ row: null, n: Date.now() })}
      />
      <MillDataQualityNotice />
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Cari kode atau nama mill..." value={filters.search} onChange={(e) => search(e.target.value)} />
        </div>
        <FilterActions className="ml-auto" onRefresh={() => void list.refetch()} isRefreshing={list.isFetching} onReset={reset} />
      </div>
      <ListTable
        columns={COLUMNS}
        rows={list.data?.data}
        rowKey={(m) => m.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={list.data?.meta}
        onPageChange={setPage}
        rowClassName={tint}
      />
      {opened && (
        <MillDialog
          key={opened.n}
          row={opened.row}
          isPending={create.isPending || update.isPending}
          onClose={close}
          onSubmit={(f) => (opened.row ? update.mutate({ id: opened.row.id, f }) : create.mutate(f))}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Mill?"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            Apakah Anda yakin ingin menghapus mill <b>{toDelete?.nama}</b>? Tindakan ini tidak dapat dibatalkan.
          </>
        }
      />
    </div>
  );
}

const millSchema = z.object({
  kode: z.string().min(1, { error: "Kode harus diisi" }),
  nama: z.string().min(1, { error: "Nama harus diisi" }),
  alamat: z.string().optional(),
  kontakPic: z.string().optional(),
  ptId: z.uuid({ error: "PT harus dipilih" }),
});
type MillForm = z.infer<typeof millSchema>;

function MillDialog({ row, isPending, onSubmit, onClose }: { row: Mill | null; isPending: boolean; onSubmit: (f: MillForm) => void; onClose: () => void }) {
  const form = useZodForm(millSchema, {
    defaultValues: { kode: row?.kode ?? "", nama: row?.nama ?? "", alamat: row?.alamat ?? "", kontakPic: row?.kontakPic ?? "", ptId: row?.ptId ?? "" },
    ...CHECKED_ON_SUBMIT,
  });
  const companies = useQuery(perusahaanQueries.active());
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{row ? "Edit Mill" : "Tambah Mill Baru"}</DialogTitle>
          <DialogDescription>{row ? "Ubah informasi mill/PKS" : "Tambahkan mill/PKS baru ke sistem"}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={form.handleSubmit(onSubmit)}
        >
          <ControlledField control={form.control} name="kode" label="Kode *" id="mill-kode">
            {({ onChange, ...field }) => <RuleInput placeholder="SAL" {...field} rule={upperCase} onValue={onChange} />}
          </ControlledField>
          <ControlledField control={form.control} name="nama" label="Nama *" id="mill-nama">
            {({ onChange, ...field }) => <RuleInput {...field} rule={upperCase} onValue={onChange} />}
          </ControlledField>
          <ControlledField control={form.control} name="alamat" label="Alamat" id="mill-alamat">
            {(field) => <Textarea {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="kontakPic" label="Kontak PIC" id="mill-pic">
            {(field) => <Input {...field} />}
          </ControlledField>
          <ControlledField
            control={form.control}
            name="ptId"
            label="PT *"
            id="mill-pt"
            help="Pilih perusahaan (PT) yang mengelola mill ini. Wajib — reflas mill tanpa PT akan terus muncul di Kesehatan Data."
          >
            {({ value, onChange }) => (
              <SearchableSelect
                items={companies.data ?? []}
                value={value}
                onSelect={(id) => {
                  onChange(id ?? "");
                  // Choosing a PT shows what the form still lacks, as a save would.
                  if (form.formState.isSubmitted || id) void form.trigger();
                }}
                placeholder="Pilih PT"
                searchPlaceholder="Cari PT..."
                emptyMessage="Tidak ada PT ditemukan."
                itemKey={(p) => p.id}
                itemLabel={(p) => p.nama}
              />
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
