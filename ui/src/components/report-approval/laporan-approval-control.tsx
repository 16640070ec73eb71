import { useQuery } from "@tanstack/react-query";
import { CheckCircle2Icon } from "lucide-react";
import { useState } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { formatDate } from "@/lib/format";
import { RIGHTS } from "@/lib/rights";
import { useWrite } from "@/lib/use-write";
import { useAuthStore } from "@/stores/auth-store";
import { JENIS_LAPORAN_LABEL, reportApprovalKeys, reportApprovalQuery, reportApprovalService, type ReportRef } from "./report-approval-service";

/**
 * The report's check mark: the green badge naming who checked it, or, for holders of
 * "report:approve", the button that marks it checked; everyone else sees "Belum Dicek Owner".
 */
export function LaporanApprovalControl({
  jenisLaporan,
  tanggalLaporan,
  referensiId,
  label,
}: ReportRef & { label?: string }) {
  const ref: ReportRef = { jenisLaporan, tanggalLaporan, referensiId: referensiId ?? null };
  const mayApprove = useAuthStore((s) => s.hasPermission(RIGHTS.report.approve));
  const status = useQuery(reportApprovalQuery(ref));
  const [approving, setApproving] = useState(false);
  const [cancelling, setCancelling] = useState(false);
  const [catatan, setCatatan] = useState("");
  const jenis = JENIS_LAPORAN_LABEL[jenisLaporan];
  const refetch = () => [reportApprovalKeys.one(ref)];

  const approve = useWrite({
    run: (note: string | null, key) => reportApprovalService.approve({ ...ref, catatan: note }, key),
    invalidates: refetch,
    success: "Laporan ditandai sudah dicek",
    fallback: "Gagal menandai laporan",
    onDone: () => {
      setApproving(false);
      setCatatan("");
    },
  });
  const unapprove = useWrite({
    run: (_: null, key) => reportApprovalService.unapprove(ref, key),
    invalidates: refetch,
    success: "Approval dibatalkan",
    fallback: "Gagal membatalkan approval",
    onDone: () => setCancelling(false),
  });

  if (status.isLoading) return <span className="inline-block h-6 w-28 animate-pulse rounded-full bg-muted" data-testid="approval-loading" />;
  const approval = status.data;

  if (approval) {
    const nama = approval.approvedByNama || "-";
    return (
      <div className="flex flex-wrap items-center gap-2" data-testid="approval-control">
        <Badge className="bg-green-600 text-white" data-testid="approval-badge">
          <CheckCircle2Icon />
          {`Sudah Dicek: ${nama} (${formatDate(approval.approvedAt ?? null)})`}
        </Badge>
        {approval.catatan && <span className="text-xs text-muted-foreground">{`Catatan: ${approval.catatan}`}</span>}
        {mayApprove && (
          <Button variant="ghost" size="sm" onClick={() => setCancelling(true)} data-testid="approval-cancel">
            Batalkan
          </Button>
        )}
        <AlertDialog open={cancelling} onOpenChange={(o) => !o && !unapprove.isPending && setCancelling(false)}>
          <AlertDialogContent>
            <AlertDialogHeader>
              <AlertDialogTitle>Batalkan approval laporan?</AlertDialogTitle>
              <AlertDialogDescription>
                {`Approval untuk ${jenis} tanggal ${tanggalLaporan} akan dihapus. Tindakan ini bisa dilakukan ulang setelahnya.`}
              </AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel disabled={unapprove.isPending}>Batal</AlertDialogCancel>
              <Button variant="destructive" disabled={unapprove.isPending} onClick={() => unapprove.mutate(null)}>
                {unapprove.isPending ? "Membatalkan..." : "Ya, batalkan"}
              </Button>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
      </div>
    );
  }

  if (!mayApprove)
    return (
      <Badge variant="outline" className="text-muted-foreground" data-testid="approval-badge">
        Belum Dicek Owner
      </Badge>
    );

  return (
    <>
      <Button variant="outline" size="sm" onClick={() => setApproving(true)} data-testid="approval-open">
        <CheckCircle2Icon />
        Sudah Dicek
      </Button>
      <Dialog open={approving} onOpenChange={(o) => !o && !approve.isPending && setApproving(false)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Approve Laporan</DialogTitle>
            <DialogDescription>{label ?? `${jenis} — ${tanggalLaporan}`}</DialogDescription>
          </DialogHeader>
          <div className="grid gap-2">
            <Label htmlFor="approval-catatan">Catatan (opsional)</Label>
            <Textarea
              id="approval-catatan"
              placeholder="Catatan dari owner..."
              maxLength={500}
              value={catatan}
              onChange={(e) => setCatatan(e.target.value)}
            />
          </div>
          <DialogFooter>
            <Button variant="outline" disabled={approve.isPending} onClick={() => setApproving(false)}>
              Batal
            </Button>
            <Button disabled={approve.isPending} onClick={() => approve.mutate(catatan.trim() === "" ? null : catatan.trim())} data-testid="approval-submit">
              {approve.isPending ? "Menyimpan..." : "Approve"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}

/** The production report's name for the same control. */
export const ReportApprovalBadge = LaporanApprovalControl;
