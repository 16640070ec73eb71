import { AccessDeniedDialog } from "@/components/permission/access-denied-dialog";
import { PermissionGuard } from "@/components/permission/permission-guard";
import { NotaApprovalList } from "./nota-approval-list";
import { NotaApprovalWindow } from "./nota-approval-window";


/** "/nota/approval": the list, or with a nota the review of that one nota. */
export function NotaApprovalPage({ notaId, isOnline }: { notaId?: string; isOnline: boolean }) {
  return (
    <PermissionGuard permission="nota:approve" fallback={<AccessDeniedDialog message="Anda tidak memiliki permission untuk mengakses halaman Approval Nota." />}>
      {notaId ? <NotaApprovalWindow key={notaId} notaId={notaId} isOnline={isOnline} /> : <NotaApprovalList isOnline={isOnline} />}
    </PermissionGuard>
  );
}
