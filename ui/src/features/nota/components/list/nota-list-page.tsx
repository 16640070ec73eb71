import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { useRouter } from "@tanstack/react-router";
import { FileSpreadsheetIcon, PlusIcon } from "lucide-react";
import { useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable } from "@/components/list/list-table";
import type { RowAction } from "@/components/list/row-menu";
import { notaKeys } from "@/entities/nota/keys";
import { supplierQueries } from "@/entities/supplier/api";
import { PermissionGuard } from "@/components/permission/permission-guard";
import { Button } from "@/components/ui/button";
import { FilterActions, InfoPopover } from "@/components/ui/composites";
import { isLocalAction } from "@/lib/local-actions";
import { messageId, useNotaWebSocket, type MessageData } from "@/lib/realtime";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useNotaFilters, type NotaFilters } from "@/stores/saved-filters";
import { useDeleteNota } from "../../api/nota-item-writes";
import { useNotas } from "../../api/queries";
import type { Nota } from "../../api/types";
import { exportNotaList } from "../../lib/export-nota-list";
import { canDeleteNota, canPayNota } from "../../lib/labels";
import { hasActiveFilter, notaListParams } from "../../lib/list-rules";
import { openNotaDetailWindow, openNotaVerifikasiWindow } from "../../lib/windows";
import { PembayaranDialog } from "../pembayaran/pembayaran-dialog";
import { NOTA_COLUMNS } from "./nota-list-columns";
import { NotaListFilters } from "./nota-list-filters";
import { usePaymentDone } from "../../hooks/use-payment-done";

const HELP = [
  { label: "Apa ini", body: "Daftar semua nota yang sudah dibuat dari reflas. Nota = dokumen penagihan/pembelian TBS ke mill." },
  { label: "Isi", body: "Tiap baris = satu nota dengan status (perlu approval / terverifikasi). Klik untuk detail." },
  { label: "Tips", body: "Buat nota baru dari tombol di kanan atas, atau lewat menu Buat Nota." },
];

export function NotaListPage() {
  const router = useRouter();
  const client = useQueryClient();
  const { filters, setFilters, resetFilters } = useNotaFilters();
  const [page, setPage] = useState(1);
  const [exporting, setExporting] = useState(false);
  const [toDelete, setToDelete] = useState<Nota | null>(null);
  const [paying, setPaying] = useState<Nota | null>(null);

  const list = useNotas(notaListParams(filters, page));
  const suppliers = useQuery({ ...supplierQueries.active(100), refetchOnMount: "always", placeholderData: keepPreviousData });

  const change = (f: Partial<NotaFilters>) => {
    setFilters(f);
    setPage(1);
  };
  const reset = () => {
    resetFilters();
    setPage(1);
  };
  const refresh = async () => {
    const r = await list.refetch();
    // A failed read is told by the query cache's own policy.
    if (!r.isError) toast.success("Daftar nota diperbarui");
  };

  // Other users' changes; the echo of this user's own action within 3 seconds is left alone.
  const onMessage = (ownType: string) => (data: MessageData) => {
    const id = messageId(data, "notaId", "nota_id");
    if (id && isLocalAction(ownType, id)) return;
    void client.invalidateQueries({ queryKey: notaKeys.lists });
  };
  useNotaWebSocket({
    onCreated: onMessage("nota_created"),
    onPaymentAdded: onMessage("payment_added"),
    onStatusChanged: onMessage("nota_status_changed"),
    onApproved: onMessage("nota_approved"),
  });

  const remove = useDeleteNota(() => setToDelete(null));
  const paymentDone = usePaymentDone();

  const actions: RowAction<Nota>[] = [
    { label: "Detail", onSelect: (n) => void openNotaDetailWindow(n) },
    {
      label: "Tambah Pembayaran",
      when: canPayNota,
      onSelect: (n) => {
        if (!openNotaVerifikasiWindow(n)) setPaying(n);
      },
    },
    { label: "Hapus", variant: "destructive", when: canDeleteNota, onSelect: setToDelete },
  ];

  const runExport = async () => {
    setExporting(true);
    try {
      await exportNotaList(filters);
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Daftar Nota</h1>
            <InfoPopover title="Tentang Daftar Nota" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Kelola dan lihat semua nota yang telah dibuat</p>
        </div>
        <div className="flex gap-2">
          <Button variant="outline" disabled={exporting} onClick={() => void runExport()}>
            <FileSpreadsheetIcon />
            {exporting ? "Mengekspor..." : "Export Excel"}
          </Button>
          <PermissionGuard permission={RIGHTS.nota.create}>
            <Button onClick={() => router.history.push("/nota/buat")}>
              <PlusIcon />
              Buat Nota Baru
            </Button>
          </PermissionGuard>
        </div>
      </div>

      <NotaListFilters filters={filters} suppliers={suppliers.data ?? []} onChange={change} />
      <FilterActions onRefresh={() => void refresh()} isRefreshing={list.isFetching} onReset={hasActiveFilter(filters) ? reset : undefined} />

      <ListTable
        columns={NOTA_COLUMNS}
        rows={list.data?.data}
        rowKey={(n) => n.id}
        isLoading={list.isLoading}
        error={list.error}
        onRetry={() => void list.refetch()}
        actions={actions}
        meta={list.data?.meta}
        onPageChange={setPage}
        rowClassName={(n) => (n.hasKoreksi ? "bg-yellow-50 dark:bg-yellow-950/30" : undefined)}
        markName="notas"
      />

      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Nota?"
        description={`Nota ${toDelete?.noNota ?? ""} akan dihapus (soft delete). Data approval terkait juga akan dihapus. Tindakan ini dapat dibatalkan oleh admin jika diperlukan.`}
        isPending={remove.isPending}
        pendingLabel="Menghapus..."
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        onCancel={() => setToDelete(null)}
      />
      {paying && (
        <PembayaranDialog
          nota={paying}
          open
          onOpenChange={(o) => !o && setPaying(null)}
          onSuccess={(r) => {
            setPaying(null);
            paymentDone(r);
          }}
        />
      )}
    </div>
  );
}
