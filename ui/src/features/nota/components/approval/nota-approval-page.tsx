import { useNavigate } from "@tanstack/react-router";
import { PermissionGuard } from "@/components/permission/permission-guard";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { NotaApprovalList } from "./nota-approval-list";
import { NotaApprovalWindow } from "./nota-approval-window";

function AccessDenied() {
  const navigate = useNavigate();
  return (
    <AlertDialog open>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Akses Ditolak</AlertDialogTitle>
          <AlertDialogDescription>Anda tidak memiliki permission untuk mengakses halaman Approval Nota.</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogAction onClick={() => void navigate({ to: "/" })}>Kembali</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

/** "/nota/approval": the list, or with a nota the review of that one nota. */
export function NotaApprovalPage({ notaId, isOnline }: { notaId?: string; isOnline: boolean }) {
  return (
    <PermissionGuard permission="nota:approve" fallback={<AccessDenied />}>
      {notaId ? <NotaApprovalWindow key={notaId} notaId={notaId} isOnline={isOnline} /> : <NotaApprovalList isOnline={isOnline} />}
    </PermissionGuard>
  );
}
