import { createFileRoute } from "@tanstack/react-router";
import { NotaApprovalPage } from "@/features/nota/components/approval/nota-approval-page";
import { useNetworkStatus } from "@/features/layout/components/network-status-provider";

interface ApprovalSearch {
  notaId?: string;
  standalone?: string;
}

export const Route = createFileRoute("/_authenticated/nota/approval")({
  // Only a text names a nota; `standalone` stays so the window keeps its layout.
  validateSearch: (s: Record<string, unknown>): ApprovalSearch => ({
    ...(typeof s.notaId === "string" && s.notaId ? { notaId: s.notaId } : {}),
    ...(typeof s.standalone === "string" || typeof s.standalone === "number" ? { standalone: String(s.standalone) } : {}),
  }),
  component: ApprovalRoute,
});

function ApprovalRoute() {
  const { notaId } = Route.useSearch();
  const { isOnline } = useNetworkStatus();
  return <NotaApprovalPage notaId={notaId} isOnline={isOnline} />;
}
