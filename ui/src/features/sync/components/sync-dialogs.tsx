import { DownloadIcon, Loader2Icon } from "lucide-react";
import type * as React from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { useQueueCountsForClearing } from "../api/queries";
import { clearQueueWarning } from "../lib/labels";

// The page's dialogs close on their buttons and on Escape, never on a click beside them: the
// alert dialog's own behaviour.

function Confirm({
  open,
  title,
  children,
  confirmLabel,
  onConfirm,
  onClose,
}: {
  open: boolean;
  title: string;
  children: React.ReactNode;
  confirmLabel: string;
  onConfirm: () => void;
  onClose: () => void;
}) {
  return (
    <AlertDialog open={open} onOpenChange={(o) => !o && onClose()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          <AlertDialogDescription asChild>
            <div className="space-y-2">{children}</div>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Batal</AlertDialogCancel>
          <Button
            variant="destructive"
            onClick={() => {
              onClose();
              onConfirm();
            }}
          >
            {confirmLabel}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

export function ClearQueueDialog({ open, onConfirm, onClose }: { open: boolean; onConfirm: () => void; onClose: () => void }) {
  const counts = useQueueCountsForClearing(open);
  return (
    <Confirm open={open} title="Bersihkan Data Sync?" confirmLabel="Ya, Bersihkan" onConfirm={onConfirm} onClose={onClose}>
      <p>
        Semua antrian sync (pending, gagal, selesai) akan dihapus dari database lokal. Data yang belum ter-push ke API akan
        hilang. Lanjutkan?
      </p>
      <p className="font-medium text-destructive" data-testid="clear-queue-warning">
        {counts.data
          ? clearQueueWarning(counts.data).join(" ")
          : counts.isError
            ? "Jumlah perubahan yang belum terkirim tidak dapat dibaca."
            : "Menghitung perubahan yang belum terkirim..."}
      </p>
    </Confirm>
  );
}

export function ClearConflictsDialog({
  open,
  onConfirm,
  onClose,
}: {
  open: boolean;
  onConfirm: () => void;
  onClose: () => void;
}) {
  return (
    <Confirm
      open={open}
      title="Bersihkan Daftar Konflik?"
      confirmLabel="Ya, Bersihkan Konflik"
      onConfirm={onConfirm}
      onClose={onClose}
    >
      <p>Semua entri di daftar konflik akan dihapus. Antrian sync (pending/gagal) tidak terpengaruh. Lanjutkan?</p>
    </Confirm>
  );
}

export interface FoundUpdate {
  version: string;
  body?: string;
  date?: string;
}

export function UpdateDialog({
  update,
  open,
  installing,
  onLater,
  onInstall,
}: {
  update: FoundUpdate | null;
  open: boolean;
  installing: boolean;
  onLater: () => void;
  onInstall: () => void;
}) {
  return (
    <AlertDialog open={open} onOpenChange={(o) => !o && onLater()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Update Tersedia</AlertDialogTitle>
          <AlertDialogDescription asChild>
            <div className="space-y-2">
              <p>{`Versi ${update?.version ?? ""} tersedia.`}</p>
              {update?.body && <p className="whitespace-pre-line">{update.body}</p>}
            </div>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Nanti</AlertDialogCancel>
          <Button disabled={installing} onClick={onInstall}>
            {installing ? <Loader2Icon className="animate-spin" /> : <DownloadIcon />}
            {installing ? "Mengunduh..." : "Download & Install"}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
