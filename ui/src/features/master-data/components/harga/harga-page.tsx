import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import { HelpList, ListPageHeader } from "@/components/list/page-header";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { FilterActions } from "@/components/ui/composites";
import { DatePicker } from "@/components/ui/date-picker";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { formatCalendarDay, fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatDecimal4 } from "@/lib/format";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { cn } from "@/lib/utils";
import { useListFilters } from "@/stores/saved-filters";
import type { HargaListFilters, HargaRow } from "@/entities/harga/types";
import { millQueries } from "@/entities/mill/api";
import { useHargaWrites } from "../../api/harga-writes";
import { MillsMissingMasterBanner } from "../mills-missing-banner";
import type { HargaScreen } from "./harga-config";
import { HargaDialog, millLabel } from "./harga-dialog";

const perKg = (v: number | null | undefined) => (typeof v === "number" ? `Rp ${formatDecimal4(v)} / kg` : "-");

const COLUMNS: ListColumn<HargaRow>[] = [
  { header: "Tanggal", cell: (r) => formatCalendarDay(r.tanggal) },
  {
    header: "Mill",
    cell: (r) => (
      <div>
        <div className="font-semibold">{r.millNama || "-"}</div>
        {r.millKode && <div className="text-xs text-muted-foreground">{r.millKode}</div>}
      </div>
    ),
  },
  { header: "Harga Kontrak", cell: (r) => perKg(r.hargaKontrak) },
  { header: "Harga Ke Relasi", cell: (r) => perKg(r.hargaKeSupplier) },
  {
    header: "Margin",
    cell: (r) =>
      typeof r.margin === "number" ? <span className={cn("font-medium", r.margin < 0 ? "text-red-600" : "text-green-600")}>{perKg(r.margin)}</span> : "-",
  },
];

const NO_FILTERS = { millId: "", from: "", to: "" };

/** One screen for the three price tables; `screen` says which. */
export function HargaPage({ screen }: { screen: HargaScreen }) {
  const [page, setPage] = useState(1);
  const { filters, setFilters, resetFilters } = useListFilters(screen.queryKey, NO_FILTERS);
  const from = fromCalendarDay(filters.from);
  const to = fromCalendarDay(filters.to);
  const [dialog, setDialog] = useState<{ row: HargaRow | null; n: number } | null>(null);
  const [toDelete, setToDelete] = useState<HargaRow | null>(null);

  const mills = useQuery(millQueries.rows(screen.millFilters ?? {}));

  const shown: HargaListFilters = {
    page,
    limit: DEFAULT_LIMIT,
    millId: filters.millId || undefined,
    tanggalFrom: from && toCalendarDay(from),
    tanggalTo: to && toCalendarDay(to),
  };
  const list = useQuery({
    queryKey: screen.service.keys.list(shown),
    placeholderData: keepPreviousData,
    queryFn: async () => {
      try {
        return await screen.service.list(shown);
      } catch (error) {
        if (screen.pageLogTag) console.error(`${screen.pageLogTag} Error in queryFn:`, error);
        throw error;
      }
    },
  });

  const change = (f: Parameters<typeof setFilters>[0]) => {
    setFilters(f);
    setPage(1);
  };
  const reset = () => {
    resetFilters();
    setPage(1);
  };
  const anyFilter = !!filters.millId || !!filters.from || !!filters.to;

  const { create, update, remove } = useHargaWrites(screen, { saved: () => setDialog(null), deleted: () => setToDelete(null) });

  const actions: RowAction<HargaRow>[] = [
    { label: "Edit", permission: screen.rights.update, onSelect: (row) => setDialog({ row, n: Date.now() }) },
    { label: "Hapus", permission: screen.rights.delete, variant: "destructive", onSelect: setToDelete },
  ];

  const millItems = mills.data ?? [];
  return (
    <div className="space-y-4 p-6">
      <ListPageHeader
        title={screen.title}
        subtitle={screen.subtitle}
        helpTitle={screen.help.title}
        help={[
          { label: "Apa ini", body: screen.help.apaIni },
          { label: "Cara pakai", body: <HelpList items={screen.help.caraPakai} /> },
          { label: "Tips", body: screen.help.tips },
        ]}
        addLabel={screen.addLabel}
        addPermission={screen.rights.create}
        onAdd={() => setDialog({ row: null, n: Date.now() })}
      />
      <MillsMissingMasterBanner type={screen.banner.type} label={screen.banner.label} />
      <div className="flex flex-wrap items-end gap-3">
        <SearchableSelect
          label="Filter Mill"
          className="w-64"
          items={millItems}
          value={filters.millId}
          onSelect={(id) => change({ millId: id ?? "" })}
          allLabel="Semua Mill"
          placeholder="Cari mill..."
          searchPlaceholder="Cari mill..."
          emptyMessage="Tidak ada mill ditemukan."
          itemKey={(m) => m.id}
          itemLabel={millLabel}
        />
        <div className="flex w-44 flex-col gap-2">
          <Label>Tanggal Dari</Label>
          <DatePicker value={from} onChange={(d) => change({ from: d ? toCalendarDay(d) : "" })} />
        </div>
        <div className="flex w-44 flex-col gap-2">
          <Label>Tanggal Sampai</Label>
          <DatePicker value={to} onChange={(d) => change({ to: d ? toCalendarDay(d) : "" })} />
        </div>
        {anyFilter && (
          <Button variant="ghost" onClick={reset}>
            Reset Filter
          </Button>
        )}
        <FilterActions className="ml-auto" onRefresh={() => void list.refetch()} isRefreshing={list.isFetching} onReset={reset} />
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
        markName={screen.queryKey}
      />
      {dialog && (
        <HargaDialog
          key={dialog.n}
          screen={screen}
          row={dialog.row}
          mills={millItems}
          isPending={create.isPending || update.isPending}
          onClose={() => setDialog(null)}
          onSubmit={(v) => (dialog.row ? update.mutate({ row: dialog.row, v }) : create.mutate(v))}
        />
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title={screen.confirmTitle}
        isPending={remove.isPending}
        onCancel={() => setToDelete(null)}
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        description={
          <>
            {screen.confirmLead} <b>{toDelete?.millNama || toDelete?.millKode || "Mill"}</b> tanggal{" "}
            <b>{formatCalendarDay(toDelete?.tanggal)}</b>? Tindakan ini tidak dapat dibatalkan.
          </>
        }
      />
    </div>
  );
}
