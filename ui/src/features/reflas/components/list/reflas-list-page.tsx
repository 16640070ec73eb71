import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { FileSpreadsheetIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable } from "@/components/list/list-table";
import type { RowAction } from "@/components/list/row-menu";
import { Button } from "@/components/ui/button";
import { FilterActions, InfoPopover } from "@/components/ui/composites";
import { isLocalAction } from "@/lib/local-actions";
import { messageId } from "@/lib/realtime";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useWrite } from "@/lib/use-write";
import { useReflasFilters, type ReflasFilters } from "@/stores/saved-filters";
import { millQueries } from "@/entities/mill/api";
import { perusahaanQueries } from "@/entities/perusahaan/api";
import { reflasKeys, reflasService, type Reflas } from "@/entities/reflas/api";
import { supplierQueries } from "@/entities/supplier/api";
import { useReflasWebSocket } from "@/lib/realtime";
import { exportReflasList } from "../../lib/export-reflas-list";
import { LIST_LIMIT, reflasListKey, reflasQuery } from "../../lib/reflas-list-rules";
import { openPhotoViewer, openReflasDetail, openReflasEdit } from "../../lib/reflas-windows";
import { reflasColumns } from "./reflas-list-columns";
import { ReflasListFilters } from "./reflas-list-filters";

const HELP = [
  { label: "Apa ini", body: "Daftar seluruh reflas (bongkar/timbang TBS) yang sudah diinput. Bersifat read-only untuk keperluan history & laporan." },
  { label: "Isi", body: "Tiap baris = satu reflas dengan supplier, mill, berat, dan nilai. Klik baris untuk lihat detail." },
  { label: "Tips", body: "Untuk input reflas baru, pakai menu Input Reflas. Export Excel tersedia untuk rekap eksternal." },
];

export function ReflasListPage({ isOnline }: { isOnline: boolean }) {
  const client = useQueryClient();
  const { filters, setFilters, resetFilters } = useReflasFilters();
  const [page, setPage] = useState(1);
  const [exporting, setExporting] = useState(false);
  const [toDelete, setToDelete] = useState<Reflas | null>(null);

  const query = useMemo(() => reflasQuery(filters), [filters]);
  const list = useQuery({
    queryKey: reflasListKey(page, query),
    queryFn: async () => {
      try {
        return await reflasService.getReflas({ ...query, page, limit: LIST_LIMIT });
      } catch (error) {
        console.error("[REFLAS-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
    refetchOnMount: "always",
    placeholderData: keepPreviousData,
  });
  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));
  const suppliers = useQuery(supplierQueries.active(100));
  const pts = useQuery(perusahaanQueries.active());

  const change = (f: Partial<ReflasFilters>) => {
    setFilters(f);
    setPage(1);
  };
  const reset = () => {
    resetFilters();
    setPage(1);
  };
  const refresh = async () => {
    const r = await list.refetch();
    if (!r.isError) toast.success("Daftar reflas diperbarui");
  };

  const refreshAll = () => void client.invalidateQueries({ queryKey: reflasKeys.all });
  useReflasWebSocket({
    onCreated: (data) => {
      const id = messageId(data, "reflasId", "reflas_id");
      if (id && isLocalAction("reflas_created", id)) return;
      refreshAll();
    },
    onUpdated: refreshAll,
    onStatusChanged: refreshAll,
  });

  const remove = useWrite({
    run: (r: Reflas) => reflasService.deleteReflas(r.id),
    invalidates: [reflasKeys.all],
    success: "Reflas berhasil dihapus (soft delete)",
    fallback: "Gagal menghapus reflas",
    onDone: () => setToDelete(null),
  });
  const confirmDelete = () => {
    if (!toDelete) return;
    if (!isOnline) {
      toast.error("Hapus reflas membutuhkan koneksi internet.");
      return;
    }
    remove.mutate(toDelete);
  };

  const actions: RowAction<Reflas>[] = [
    { label: "Detail", onSelect: openReflasDetail },
    { label: "Edit", permission: RIGHTS.reflas.update, onSelect: openReflasEdit },
    { label: "Hapus", permission: RIGHTS.reflas.delete, variant: "destructive", when: (r) => r.status === "belum_dinota", onSelect: setToDelete },
  ];
  const columns = useMemo(() => reflasColumns((r) => openPhotoViewer(r.fotoReflas ?? "", `Foto Reflas ${r.noReflas}`)), []);

  const runExport = async () => {
    setExporting(true);
    try {
      await exportReflasList((o) => reflasService.getReflas(o), query);
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="space-y-4 p-6" data-testid="reflas-list-page">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Daftar Reflas</h1>
            <InfoPopover title="Tentang Daftar Reflas" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Lihat daftar reflas (read-only untuk history/report)</p>
        </div>
        <Button variant="outline" disabled={exporting} onClick={() => void runExport()}>
          <FileSpreadsheetIcon />
          {exporting ? "Mengekspor..." : "Export Excel"}
        </Button>
      </div>

      <ReflasListFilters
        filters={filters}
        mills={mills.data ?? []}
        pts={pts.data ?? []}
        suppliers={suppliers.data ?? []}
        onChange={change}
        actions={<FilterActions onRefresh={() => void refresh()} isRefreshing={list.isFetching} onReset={reset} />}
      />

      <div className="overflow-x-auto">
        <ListTable
          columns={columns}
          rows={list.data?.data}
          rowKey={(r) => r.id}
          isLoading={list.isLoading}
          error={list.error}
          onRetry={() => void list.refetch()}
          actions={actions}
          meta={list.data?.meta}
          onPageChange={setPage}
          markName="reflas"
        />
      </div>

      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Reflas?"
        description={`Reflas ${toDelete?.noReflas ?? ""} akan dihapus (soft delete). Hanya reflas dengan status "Belum Nota" yang dapat dihapus.`}
        isPending={remove.isPending}
        pendingLabel="Menghapus..."
        confirmLabel={isOnline ? "Hapus" : "Hapus (perlu koneksi)"}
        confirmDisabled={!isOnline}
        onConfirm={confirmDelete}
        onCancel={() => setToDelete(null)}
      />
    </div>
  );
}
