import { useQueryClient } from "@tanstack/react-query";
import {
  AlertCircleIcon,
  CheckCircle2Icon,
  DownloadIcon,
  Loader2Icon,
  RefreshCwIcon,
  Trash2Icon,
  WifiIcon,
  WifiOffIcon,
} from "lucide-react";
import { useEffect, useState } from "react";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Separator, Skeleton } from "@/components/ui/small";
import { formatDate } from "@/lib/format";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { isDesktopShell } from "@/shell";
import { useSyncCountsStore } from "@/stores/sync-counts";
import { checkForUpdate } from "../api/app-update";
import { SYNC_CONFLICTS_KEY, SYNC_STATUS_KEY, useSyncConflictsQuery, useSyncStatusQuery } from "../api/queries";
import { usePengaturanMutations } from "../hooks/use-pengaturan-mutations";
import { allSynced, canSync, type SyncStatusReport } from "../lib/labels";
import { ClearConflictsDialog, ClearQueueDialog, type FoundUpdate, UpdateDialog } from "./sync-dialogs";
import { ConflictTable, OperationsTable } from "./sync-tables";

const HELP = [
  {
    label: "Apa ini",
    body: "Memantau status sinkronisasi data lokal dengan server — data yang menunggu di-push, konflik, dan hasil sync.",
  },
  { label: "Isi", body: "Antrean data yang belum terkirim ke server dan daftar konflik (kalau ada) yang perlu diselesaikan." },
  {
    label: "Tips",
    body: "Saat offline, transaksi tersimpan lokal dan otomatis dikirim ketika online kembali. Konflik diselesaikan lewat halaman ini.",
  },
];

// The queue's counts move with every push step and every poll; the page reads its report again
// when they settle, so what it shows is never older than the header.
function useReloadWhenCountsMove() {
  const client = useQueryClient();
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = useSyncCountsStore.subscribe((s, prev) => {
      if (s.counts === prev.counts) return;
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        void client.invalidateQueries({ queryKey: SYNC_STATUS_KEY });
        void client.invalidateQueries({ queryKey: SYNC_CONFLICTS_KEY });
      }, 500);
    });
    return () => {
      stop();
      if (timer) clearTimeout(timer);
    };
  }, [client]);
}

function useAppUpdate() {
  const [inShell] = useState(isDesktopShell);
  const [checking, setChecking] = useState(false);
  const [found, setFound] = useState<FoundUpdate | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [installing, setInstalling] = useState(false);

  const check = async () => {
    if (!inShell) {
      toast.info("Cek update hanya tersedia di aplikasi desktop");
      return;
    }
    setChecking(true);
    setFound(null);
    try {
      const update = await checkForUpdate();
      if (update) {
        setFound({ version: update.version, body: update.body, date: update.date });
        setDialogOpen(true);
      } else {
        toast.success("Aplikasi sudah menggunakan versi terbaru");
      }
    } catch (error) {
      console.error("[SyncStatusPage] Check update error:", error);
      // The back end's sentence says why (no update address configured, no connection, …).
      toast.error(typeof error === "string" && error.length > 0 ? error : "Gagal mengecek update. Periksa koneksi internet.");
    } finally {
      setChecking(false);
    }
  };

  const later = () => {
    setDialogOpen(false);
    setFound(null);
  };

  const install = async () => {
    setDialogOpen(false);
    if (!found || !inShell) return;
    setInstalling(true);
    try {
      const update = await checkForUpdate();
      if (update) {
        // The package is downloaded, verified and kept; it is not applied to the running program.
        const kept = await update.downloadAndInstall();
        toast.success(
          `Update ${update.version} sudah diunduh dan terverifikasi, lalu disimpan di ${kept}. ` +
            "Pasang paket itu untuk memakai versi baru; aplikasi yang berjalan belum berubah.",
        );
      }
    } catch (error) {
      console.error("[SyncStatusPage] Install update error:", error);
      toast.error("Gagal menginstall update");
    } finally {
      setInstalling(false);
    }
  };

  return { inShell, checking, found, dialogOpen, installing, check, later, install };
}

function Loading() {
  return (
    <div className="space-y-6" data-testid="sync-loading">
      <div className="space-y-2">
        <Skeleton className="h-8 w-64" />
        <Skeleton className="h-4 w-96" />
      </div>
      <Card>
        <CardHeader>
          <Skeleton className="h-6 w-48" />
          <Skeleton className="h-4 w-72" />
        </CardHeader>
        <CardContent className="space-y-2">
          <Skeleton className="h-10 w-full" />
          <Skeleton className="h-10 w-full" />
        </CardContent>
      </Card>
    </div>
  );
}

function CountCard({ title, value, note, className }: { title: string; value: number; note: string; className?: string }) {
  return (
    <Card>
      <CardHeader className="pb-2">
        <CardTitle className="text-sm font-medium">{title}</CardTitle>
      </CardHeader>
      <CardContent>
        <div className={`text-3xl font-bold ${className ?? ""}`} data-testid={`count-${title}`}>
          {value}
        </div>
        <p className="text-xs text-muted-foreground">{note}</p>
      </CardContent>
    </Card>
  );
}

function StatusCards({ report }: { report: SyncStatusReport }) {
  return (
    <div className="grid gap-4 md:grid-cols-2 lg:grid-cols-4">
      <Card>
        <CardHeader className="pb-2">
          <CardTitle className="text-sm font-medium">Status Koneksi</CardTitle>
        </CardHeader>
        <CardContent>
          <div className="flex items-center gap-2 text-2xl font-bold" data-testid="connection-card">
            {report.isOnline ? (
              <>
                <WifiIcon className="size-6 text-green-600" />
                <span className="text-green-600">Online</span>
              </>
            ) : (
              <>
                <WifiOffIcon className="size-6 text-red-600" />
                <span className="text-red-600">Offline</span>
              </>
            )}
          </div>
        </CardContent>
      </Card>
      <CountCard title="Pending Sync" value={report.pendingOperations} note="Operasi menunggu sync" />
      <CountCard title="Gagal Sync" value={report.failedOperations} note="Operasi yang gagal" className="text-red-600" />
      <CountCard title="Konflik" value={report.conflictOperations} note="Operasi dengan konflik" className="text-orange-500" />
    </div>
  );
}

export function SyncStatusPage() {
  const status = useSyncStatusQuery();
  const conflicts = useSyncConflictsQuery();
  const { triggerSyncMutation, clearSyncDataMutation, clearSyncConflictsMutation } = usePengaturanMutations();
  // Dropping unsent changes is the administrator's call, not every user's.
  const mayClear = usePermission(RIGHTS.user.manage);
  const [clearDataOpen, setClearDataOpen] = useState(false);
  const [clearConflictsOpen, setClearConflictsOpen] = useState(false);
  const update = useAppUpdate();
  useReloadWhenCountsMove();

  if (status.isPending) return <Loading />;
  if (status.isError)
    return (
      <Alert variant="destructive">
        <AlertCircleIcon />
        <AlertDescription>Gagal memuat status sync. Silakan refresh halaman.</AlertDescription>
      </Alert>
    );

  const report = status.data;
  const conflictList = conflicts.data ?? [];
  const showConflicts = !conflicts.isError && (conflicts.isPending || conflictList.length > 0);

  return (
    <div className="space-y-6" data-testid="sync-status-page">
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">Status Sinkronisasi</h1>
          <InfoPopover title="Tentang Status Sinkronisasi" sections={HELP} align="start" />
        </div>
        <p className="text-sm text-muted-foreground">Monitor status sinkronisasi data dengan server</p>
      </div>

      <StatusCards report={report} />

      <Card>
        <CardHeader>
          <CardTitle>Aksi Sinkronisasi</CardTitle>
          <CardDescription>Lakukan sinkronisasi manual atau refresh status</CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          <div>
            <div className="text-sm font-medium">Last Sync Time</div>
            <div className="text-sm text-muted-foreground" data-testid="last-sync-time">
              {report.lastSyncTime ? formatDate(report.lastSyncTime) : "Belum pernah sync"}
            </div>
          </div>
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" onClick={() => void status.refetch()}>
              <RefreshCwIcon />
              Refresh Status
            </Button>
            <Button disabled={!canSync(report, triggerSyncMutation.isPending)} onClick={() => triggerSyncMutation.mutate()}>
              <RefreshCwIcon className={triggerSyncMutation.isPending ? "animate-spin" : undefined} />
              {triggerSyncMutation.isPending ? "Menyinkronkan..." : "Sync Sekarang (Push ke API)"}
            </Button>
            {mayClear && (
              <Button variant="destructive" disabled={clearSyncDataMutation.isPending} onClick={() => setClearDataOpen(true)}>
                {clearSyncDataMutation.isPending ? <Loader2Icon className="animate-spin" /> : <Trash2Icon />}
                Clear Data Sync
              </Button>
            )}
          </div>
          <Separator />
          <div className="flex flex-wrap items-center justify-between gap-2">
            <div>
              <div className="text-sm font-medium">Update Aplikasi</div>
              <div className="text-xs text-muted-foreground">
                Cek dan install versi terbaru{update.inShell ? "" : " (hanya di app desktop)"}
              </div>
            </div>
            <Button variant="outline" size="sm" disabled={update.checking} onClick={() => void update.check()}>
              {update.checking ? <Loader2Icon className="animate-spin" /> : <DownloadIcon />}
              Cek Update
            </Button>
          </div>
          {!report.isOnline && (
            <Alert>
              <WifiOffIcon />
              <AlertDescription>Aplikasi sedang offline. Sync akan dilakukan otomatis saat koneksi tersedia.</AlertDescription>
            </Alert>
          )}
          {allSynced(report) && (
            <Alert>
              <CheckCircle2Icon />
              <AlertDescription>Semua data sudah tersinkronisasi dengan server.</AlertDescription>
            </Alert>
          )}
        </CardContent>
      </Card>

      {showConflicts && (
        <Card data-testid="conflict-card">
          <CardHeader>
            <CardTitle className="flex items-center gap-2">
              <AlertCircleIcon className="size-5 text-orange-500" />
              Konflik Sinkronisasi
            </CardTitle>
            <CardDescription>Data yang memiliki konflik saat sinkronisasi dengan server</CardDescription>
            <CardAction className="flex gap-2">
              <Button variant="outline" size="sm" disabled={conflicts.isPending} onClick={() => void conflicts.refetch()}>
                <RefreshCwIcon className={conflicts.isPending ? "animate-spin" : undefined} />
                Refresh
              </Button>
              <Button
                variant="destructive"
                size="sm"
                disabled={clearSyncConflictsMutation.isPending || conflictList.length === 0}
                onClick={() => setClearConflictsOpen(true)}
              >
                Clear Konflik
              </Button>
            </CardAction>
          </CardHeader>
          <CardContent>
            {conflicts.isPending ? (
              <div className="space-y-2">
                <Skeleton className="h-8 w-full" />
                <Skeleton className="h-8 w-full" />
                <Skeleton className="h-8 w-full" />
              </div>
            ) : (
              <ConflictTable items={conflictList} />
            )}
          </CardContent>
        </Card>
      )}

      {report.operations.length > 0 && (
        <Card data-testid="operations-card">
          <CardHeader>
            <CardTitle>Daftar Operasi Sync</CardTitle>
            <CardDescription>Detail operasi yang sedang menunggu atau gagal sync</CardDescription>
          </CardHeader>
          <CardContent>
            <OperationsTable operations={report.operations} />
          </CardContent>
        </Card>
      )}

      <ClearQueueDialog
        open={clearDataOpen}
        onClose={() => setClearDataOpen(false)}
        onConfirm={() => clearSyncDataMutation.mutate()}
      />
      <ClearConflictsDialog
        open={clearConflictsOpen}
        onClose={() => setClearConflictsOpen(false)}
        onConfirm={() => clearSyncConflictsMutation.mutate()}
      />
      <UpdateDialog
        update={update.found}
        open={update.dialogOpen}
        installing={update.installing}
        onLater={update.later}
        onInstall={() => void update.install()}
      />
    </div>
  );
}
