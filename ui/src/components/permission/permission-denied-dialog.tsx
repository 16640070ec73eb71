import { AlertCircleIcon, HouseIcon, ShieldAlertIcon } from "lucide-react";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { parsePermissionError, usePermissionDialogStore } from "@/lib/permissions";

/** The window's one permission-denied notice. `navigate` moves the window to a route path. */
export function PermissionDeniedDialog({ navigate }: { navigate?: (to: string) => void }) {
  const { isOpen, error, redirectTo, closeDialog } = usePermissionDialogStore();
  const parsed = error === null || error === undefined ? null : parsePermissionError(error);
  const key = parsed?.requiredPermission;
  const action = parsed?.action;

  const goBack = () => {
    closeDialog();
    const to = redirectTo || "/";
    if (navigate) navigate(to);
    else window.location.assign(to);
  };

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && closeDialog()}>
      <DialogContent className="sm:max-w-md" showCloseButton={false}>
        <DialogHeader className="items-center sm:items-start">
          <div className="flex size-12 items-center justify-center rounded-full bg-destructive/10 text-destructive">
            <ShieldAlertIcon className="size-6" />
          </div>
          <DialogTitle className="text-xl">Akses Ditolak</DialogTitle>
          <DialogDescription>Anda tidak memiliki izin untuk mengakses fitur ini</DialogDescription>
        </DialogHeader>
        <Alert variant="destructive">
          <AlertCircleIcon />
          <AlertDescription>
            <span>Anda tidak memiliki permission yang diperlukan:</span>
            {key && <code className="rounded bg-destructive/10 px-1.5 py-0.5 font-mono text-xs">{key}</code>}
            {action && (
              <span className="text-xs">
                Aksi yang dicoba: <code className="font-mono">{action}</code>
              </span>
            )}
          </AlertDescription>
        </Alert>
        <div className="space-y-2 text-sm text-muted-foreground">
          <p>
            Fitur ini hanya dapat diakses oleh pengguna dengan role tertentu. Silakan hubungi administrator untuk
            mendapatkan akses.
          </p>
          {key && (
            <p>
              Permission yang dibutuhkan: <strong className="font-mono">{key}</strong>
            </p>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={closeDialog}>
            Tutup
          </Button>
          <Button onClick={goBack}>
            <HouseIcon />
            Kembali ke Dashboard
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
