import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { HelpList, ListPageHeader } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { FilterActions } from "@/components/ui/composites";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { formatCalendarDay } from "@/lib/calendar-day";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { RIGHTS } from "@/lib/rights";
import { useWrite } from "@/lib/use-write";
import { millQueries } from "@/entities/mill/api";
import {
  formatRatePercent,
  millPajakRateKeys,
  millPajakRateService,
  percentValue,
  type MillPajakRateRow,
  type MillPajakRateValues,
} from "@/entities/mill-pajak-rate/api";
import { errorTextOrMessage } from "../../lib/errors";
import { MillsMissingMasterBanner } from "../mills-missing-banner";
import { MillPajakRateDialog } from "./mill-pajak-rate-dialog";

const percentCell = (v: unknown) => {
  const n = percentValue(v);
  // Written by hand: the desktop window's engine may lack the Indonesian number format.
  return n === null ? "-" : `${formatRatePercent(n)}%`;
};

const COLUMNS: ListColumn<MillPajakRateRow>[] = [
  {
    header: "Mill",
    cell: (r) => (
      <div>
        <div className="font-semibold">{r.millNama || "-"}</div>
        {r.millKode && <div className="text-xs text-muted-foreground">{r.millKode}</div>}
      </div>
    ),
  },
  { header: "Tgl Berlaku", cell: (r) => formatCalendarDay((r.tanggal ?? "").slice(0, 10)) },
  { header: "PPN", cell: (r) => percentCell(r.ppnPercent) },
  { header: "PPH", cell: (r) => percentCell(r.pphPercent) },
];

const millLabel = (m: { kode: string; nama: string }) => `${m.kode} - ${m.nama}`;

/** "PPN/PPH Mill": the mills' tax rates by the day they take effect. */
export function MillPajakRatePage() {
  const [page, setPage] = useState(1);
  const [millId, setMillId] = useState("");
  const [dialog, setDialog] = useState<{ row: MillPajakRateRow | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<MillPajakRateRow | null>(null);

  const mills = useQuery(millQueries.rows({ isActive: true, limit: 1000 }));
  const list = useQuery({
    queryKey: millPajakRateKeys.list(page, millId),
    placeholderData: keepPreviousData,
    queryFn: () => millPajakRateService.getList({ page, limit: DEFAULT_LIMIT, millId: millId || undefined }),
  });

  const choose = (id: string) => {
    setMillId(id);
    setPage(1);
  };
  const common = { invalidates: [millPajakRateKeys.all], errorText: errorTextOrMessage };
  const close = () => setDialog(null);
  const create = useWrite({
    ...common,
    run: (v: MillPajakRateValues) => millPajakRateService.create(v),
    success: "Tarif PPN/PPH mill berhasil ditambahkan",
    fallback: "Gagal menambahkan tarif PPN/PPH mill",
    onDone: close,
  });
  const update = useWrite({
    ...common,
    run: ({ row, v }: { row: MillPajakRateRow; v: MillPajakRateValues }) => millPajakRateService.update(row.id, v, row.createdAt),
    success: "Tarif PPN/PPH mill berhasil diubah",
    fallback: "Gagal mengubah tarif PPN/PPH mill",
    onDone: close,
  });
  const remove = useWrite({
    ...common,
    run: (row: MillPajakRateRow) => millPajakRateService.remove(row.id),
    success: "Tarif PPN/PPH mill berhasil dihapus",
    fallback: "Gagal menghapus tarif PPN/PPH mill",
    onDone: () => setToDelete(null),
  });

  const actions: RowAction<MillPajakRateRow>[] = [
    { label: "Edit", permission: RIGHTS.hargaTbs.update, onSelect: (row) => setDialog({ row, n: Date.now() }) },
    { label: "Hapus", permission: RIGHTS.hargaTbs.delete, variant: "destructive", onSelect: setToDelete },
  ];
  const millItems = mills.data ?? [];

  return (
    <div className="space-y-4 p-6">
      <ListPageHeader
        title="PPN/PPH Mill"
        subtitle="Kelola tarif PPN & PPH per mill per periode berlaku"
        helpTitle="Tentang PPN/PPH Mill"
        help={[
          {
            label: "Apa ini",
            body: "Master tarif PPN & PPH per mill yang berlaku mulai tanggal tertentu (snapshot per-periode, mirip Harga TBS). Setiap baris = tarif yang berlaku sejak Tgl Berlaku-nya sampai ada baris baru yang lebih baru.",
          },
          {
            label: "Cara pakai",
            body: (
              <HelpList
                items={[
                  "Tambah baris: pilih mill, tanggal berlaku, isi PPN% dan PPH%.",
                  "Saat Input BA, PPN/PPH otomatis terisi dari tarif yang berlaku di periode BA.",
                  "Mau ganti tarif mulai bulan tertentu? Tambah baris baru dengan tanggal berlaku bulan itu — yang lama tetap tersimpan untuk BA periode sebelumnya.",
                ]}
              />
            ),
          },
          {
            label: "Tips",
            body: "PPH 0% itu sah dan akan dihormati (tidak dipaksa jadi 0,25%). Mill yang belum punya tarif sama sekali akan pakai default sistem 11% / 0,25%.",
          },
        ]}
        addLabel="Tambah Tarif"
        addPermission={RIGHTS.hargaTbs.create}
        onAdd={() => setDialog({ row: null, n: Date.now() })}
      />
      <MillsMissingMasterBanner type="mill_pajak_rate" label="tarif PPN/PPH" />
      <div className="flex flex-wrap items-end gap-3">
        <SearchableSelect
          label="Filter Mill"
          className="w-64"
          items={millItems}
          value={millId}
          onSelect={(id) => choose(id ?? "")}
          allLabel="Semua Mill"
          placeholder="Semua Mill"
          searchPlaceholder="Cari mill..."
          emptyMessage="Tidak ada mill ditemukan."
          itemKey={(m) => m.id}
          itemLabel={millLabel}
          itemSearchValue={(m) => `${m.kode} ${m.nama}`}
        />
        {millId && (
          <Button variant="ghost" onClick={() => choose("")}>
            Reset Filter
          </Button>
        )}
        <FilterActions className="ml-auto" onRefresh={() => void list.refetch()} isRefreshing={list.isFetching} onReset={() => choose("")} />
      </div>
      <ListTable
        columns={COLUMNS}
        rows={list.data?.data}
        rowKey={(r) => r.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={list.data?.meta}
        onPageChange={setPage}
        markName="millPajakRate"
      />
      {dialog && (
        <MillPajakRateDialog
          key={dialog.n}
          row={dialog.row}
          mills={millItems}
          isPending={create.isPending || update.isPending}
          onClose={close}
          onSubmit={(v) => (dialog.row ? update.mutate({ row: dialog.row, v }) : create.mutate(v))}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Tarif PPN/PPH?"
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            Apakah Anda yakin ingin menghapus tarif untuk <b>{toDelete?.millNama || toDelete?.millKode || "Mill"}</b> berlaku{" "}
            <b>{formatCalendarDay((toDelete?.tanggal ?? "").slice(0, 10))}</b>? Tindakan ini tidak dapat dibatalkan.
          </>
        }
      />
    </div>
  );
}
