import { AccessDeniedDialog } from "@/components/permission/access-denied-dialog";
import { PermissionGuard } from "@/components/permission/permission-guard";
import { RIGHTS } from "@/lib/rights";
import { NotaApprovalList } from "./nota-approval-list";
import { NotaApprovalWindow } from "./nota-approval-window";

const DENIED = <AccessDeniedDialog message="Anda tidak memiliki permission untuk mengakses halaman Approval Nota." />;

/**
 * "/nota/approval": the list for approvers, or with a nota the review of that one nota. The
 * review is open to whoever may read notas: its maker reads the revision notes and hands the
 * revision back there, and the window offers each user only the decisions that user may take.
 */
export function NotaApprovalPage({ notaId }: { notaId?: string }) {
  if (notaId)
    return (
      <PermissionGuard permission={RIGHTS.nota.read} fallback={DENIED}>
        <NotaApprovalWindow key={notaId} notaId={notaId} />
      </PermissionGuard>
    );
  return (
    <PermissionGuard permission={RIGHTS.nota.approve} fallback={DENIED}>
      <NotaApprovalList />
    </PermissionGuard>
  );
}
