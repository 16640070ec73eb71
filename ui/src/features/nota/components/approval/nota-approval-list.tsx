import { useQuery, useQueryClient } from "@tanstack/react-query";
import { CheckCircle2Icon, RefreshCwIcon } from "lucide-react";
import { useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { InfoPopover, OnlineOnlyNotice } from "@/components/ui/composites";
import { DatePicker } from "@/components/ui/date-picker";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { notaKeys } from "@/entities/nota/keys";
import { supplierQueries } from "@/entities/supplier/api";
import { fromCalendarDay, formatCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";
import { LocalActionStore } from "@/lib/local-actions";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { messageId, useWebSocketMessage } from "@/lib/realtime";
import { useAuthStore } from "@/stores/auth-store";
import { useApprovalListDelete } from "../../api/nota-item-writes";
import { notaService } from "../../api/nota-service";
import type { Nota } from "../../api/types";
import { approvalCountOf, canMarkCompleteRow, isNotaCreator, requiredApprovalsOf } from "../../lib/approval-rules";
import { canDeleteNota, notaStatusLabel } from "../../lib/labels";
import { openNotaReviewWindow } from "../../lib/windows";
import { useNotaApprovalActions } from "../../hooks/use-nota-approval-actions";

const LIMIT = 10;
const LOADING_HEADERS = ["No Nota", "Tanggal", "Relasi", "Total Harus Bayar", "Status", "Revisi", "Sudah Direvisi", "Total Approval", "Aksi"];
const HEADERS = ["No Nota", "Tanggal", "Relasi", "Total Tagihan", "Status", "Revisi", "Sudah Direvisi", "Approval", "Aksi"];

interface Filters {
  supplierId?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
}

function revisiText(n: Nota): string {
  if (n.hasPendingRevision) return n.pendingRevisionByName ? `Ada - ${n.pendingRevisionByName}` : "Ada";
  if ((n.revisionCount ?? 0) > 0 || n.lastRevisionSubmittedAt) return "Ada (Selesai)";
  return "Tidak ada";
}

function HeaderRow({ headers }: { headers: string[] }) {
  return (
    <TableHeader>
      <TableRow>
        {headers.map((h) => (
          <TableHead key={h}>{h}</TableHead>
        ))}
      </TableRow>
    </TableHeader>
  );
}

export function NotaApprovalList({ isOnline }: { isOnline: boolean }) {
  const queryClient = useQueryClient();
  const user = useAuthStore((s) => s.user);
  const [page, setPage] = useState(1);
  const [filters, setFilters] = useState<Filters>({});
  const [toDelete, setToDelete] = useState<Nota | null>(null);

  const list = useQuery({
    queryKey: notaKeys.approvalPage(page, filters),
    queryFn: () =>
      notaService.getNotas({
        page,
        limit: LIMIT,
        supplierId: filters.supplierId,
        tanggalFrom: filters.tanggalFrom,
        tanggalTo: filters.tanggalTo,
        needsVerification: true,
        sortBy: "createdAt",
        sortOrder: "desc",
      }),
  });
  const suppliers = useQuery({ ...supplierQueries.active(500), staleTime: 5 * 60_000 });

  const refreshLists = () =>
    Promise.all([
      queryClient.invalidateQueries({ queryKey: notaKeys.approval }),
      queryClient.invalidateQueries({ queryKey: notaKeys.approvalPending }),
    ]);

  const unlessOwn = (type: string) => (data: Record<string, unknown>) => {
    const id = messageId(data, "notaId", "nota_id");
    if (id && LocalActionStore.isLocalAction(type, id)) return;
    void refreshLists();
  };
  useWebSocketMessage({
    "nota:created": unlessOwn("nota_created"),
    "nota:approved": unlessOwn("nota_approved"),
    "nota:status_changed": unlessOwn("nota_status_changed"),
    "reflas:created": () => void refreshLists(),
    "reflas:status_changed": () => void refreshLists(),
  });

  const afterChange = () =>
    Promise.all([refreshLists(), queryClient.invalidateQueries({ queryKey: notaKeys.lists })]);
  const { decide, isPending: deciding } = useNotaApprovalActions(() => void afterChange());
  const remove = useApprovalListDelete(() => setToDelete(null));

  const setFilter = (patch: Filters) => {
    setFilters((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  const anyFilter = !!(filters.supplierId || filters.tanggalFrom || filters.tanggalTo);

  const refresh = async () => {
    await Promise.all([list.refetch(), refreshLists()]);
    toast.success("Daftar approval diperbarui");
  };

  const rows = list.data?.data ?? [];
  const meta = list.data?.meta;
  let body: React.ReactNode;
  if (list.isLoading) {
    body = [0, 1, 2, 3, 4].map((i) => (
      <TableRow key={i}>
        <TableCell colSpan={9}>
          <Skeleton className="h-6 w-full" />
        </TableCell>
      </TableRow>
    ));
  } else if (rows.length === 0) {
    body = (
      <TableRow>
        <TableCell colSpan={9} className="h-20 text-center text-muted-foreground">
          Tidak ada nota yang memerlukan verifikasi
        </TableCell>
      </TableRow>
    );
  } else {
    body = rows.map((n) => {
      const own = isNotaCreator(n, user);
      const count = approvalCountOf(n);
      const approvedBy = (n.approvals ?? []).filter((a) => a?.status === "approved").map((a) => a.user?.nama || "-");
      return (
        <TableRow key={n.id} data-testid="approval-row" className={cn(n.hasPendingRevision && "bg-yellow-50 dark:bg-yellow-950/30")}>
          <TableCell className="font-medium">
            <div className="flex items-center gap-2">
              {n.noNota}
              {own && <Badge variant="secondary">Nota Anda</Badge>}
            </div>
          </TableCell>
          <TableCell>{formatCalendarDay(n.tanggalNota)}</TableCell>
          <TableCell>{n.supplier?.nama || "-"}</TableCell>
          <TableCell>{formatCurrency(n.totalHarusBayar ?? 0)}</TableCell>
          <TableCell>{n.hasPendingRevision ? "Need Revisi" : notaStatusLabel(n.status)}</TableCell>
          <TableCell>{revisiText(n)}</TableCell>
          <TableCell>{n.lastRevisionSubmittedAt ? `Ya (${formatDate(n.lastRevisionSubmittedAt, "dd MMM HH:mm")})` : "Belum"}</TableCell>
          <TableCell>
            <Tooltip>
              <TooltipTrigger asChild>
                <span className="inline-flex items-center gap-1" data-testid="approval-count">
                  <CheckCircle2Icon className={cn("size-4", count > 0 ? "text-emerald-600" : "text-muted-foreground")} />
                  {count}/{requiredApprovalsOf(n)}
                </span>
              </TooltipTrigger>
              <TooltipContent>
                <div className="font-semibold">Daftar Approval</div>
                {approvedBy.length > 0 ? approvedBy.map((name, i) => <div key={i}>{name}</div>) : <div>Belum ada approval</div>}
              </TooltipContent>
            </Tooltip>
          </TableCell>
          <TableCell>
            <div className="flex gap-1">
              <Button size="sm" variant="outline" onClick={() => openNotaReviewWindow(n)}>
                Review
              </Button>
              {canMarkCompleteRow(n, user) && (
                <Button size="sm" variant="secondary" disabled={deciding} onClick={() => decide({ decision: "markComplete", notaId: n.id })}>
                  Selesai
                </Button>
              )}
              {own && canDeleteNota(n) && (
                <Tooltip>
                  <TooltipTrigger asChild>
                    <Button size="sm" variant="destructive" onClick={() => setToDelete(n)}>
                      Hapus
                    </Button>
                  </TooltipTrigger>
                  <TooltipContent>Hapus Nota (soft delete)</TooltipContent>
                </Tooltip>
              )}
            </div>
          </TableCell>
        </TableRow>
      );
    });
  }

  return (
    <div className="space-y-4" data-testid="nota-approval-list">
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">Approval Nota</h1>
          <InfoPopover
            title="Tentang Approval Nota"
            align="start"
            sections={[
              { label: "Apa ini", body: "Daftar nota yang masih menunggu verifikasi/approval sebelum dianggap final." },
              { label: "Isi", body: "Nota dengan status belum terverifikasi. Approve untuk menyetujui, atau minta revisi jika ada yang salah." },
              { label: "Tips", body: "Badge merah di sidebar menandakan masih ada nota yang perlu di-approve hari ini." },
            ]}
          />
        </div>
        <p className="text-sm text-muted-foreground">Nota yang masih memerlukan verifikasi (needsVerification = true atau verifiedAt = null)</p>
      </div>
      <OnlineOnlyNotice
        isOnline={isOnline}
        message="Total tagihan & aksi approval perlu koneksi online. Saat offline angka bisa tidak lengkap dan approval tidak tersimpan."
      />
      <div className="flex flex-wrap items-end gap-3">
        <SearchableSelect
          className="w-64"
          label="Relasi"
          items={suppliers.data ?? []}
          value={filters.supplierId}
          onSelect={(supplierId) => setFilter({ supplierId })}
          allLabel="Semua Relasi"
          searchPlaceholder="Cari nama relasi..."
          itemKey={(s) => s.id}
          itemLabel={(s) => s.nama}
        />
        <div className="flex w-48 flex-col gap-2">
          <Label>Dari Tanggal</Label>
          <DatePicker value={fromCalendarDay(filters.tanggalFrom)} onChange={(d) => setFilter({ tanggalFrom: d ? toCalendarDay(d) : undefined })} />
        </div>
        <div className="flex w-48 flex-col gap-2">
          <Label>Sampai Tanggal</Label>
          <DatePicker value={fromCalendarDay(filters.tanggalTo)} onChange={(d) => setFilter({ tanggalTo: d ? toCalendarDay(d) : undefined })} />
        </div>
        {anyFilter && (
          <Button variant="outline" onClick={() => setFilter({ supplierId: undefined, tanggalFrom: undefined, tanggalTo: undefined })}>
            Reset
          </Button>
        )}
        <Button variant="outline" onClick={() => void refresh()} disabled={list.isFetching}>
          <RefreshCwIcon className={cn(list.isFetching && "animate-spin")} />
          {list.isFetching ? "Memperbarui..." : "Refresh"}
        </Button>
      </div>
      <div className="rounded-md border" data-testid="list-table">
        <Table>
          <HeaderRow headers={list.isLoading || rows.length === 0 ? LOADING_HEADERS : HEADERS} />
          <TableBody>{body}</TableBody>
        </Table>
      </div>
      {meta && meta.totalPages > 1 && (
        <div className="flex items-center justify-between gap-2">
          <p className="text-sm text-muted-foreground">
            Halaman {meta.page} dari {meta.totalPages} ({meta.total} nota)
          </p>
          <div className="flex gap-2">
            <Button variant="outline" size="sm" disabled={meta.page <= 1} onClick={() => setPage(meta.page - 1)}>
              Previous
            </Button>
            <Button variant="outline" size="sm" disabled={meta.page >= meta.totalPages} onClick={() => setPage(meta.page + 1)}>
              Next
            </Button>
          </div>
        </div>
      )}
      <ConfirmDeleteDialog
        open={toDelete !== null}
        title="Hapus Nota?"
        description={`Nota ${toDelete?.noNota ?? ""} akan dihapus (soft delete). Data approval terkait juga akan dihapus. Tindakan ini dapat dibatalkan oleh admin jika diperlukan.`}
        isPending={remove.isPending}
        pendingLabel="Menghapus..."
        onConfirm={() => toDelete && remove.mutate(toDelete)}
        onCancel={() => !remove.isPending && setToDelete(null)}
      />
    </div>
  );
}
