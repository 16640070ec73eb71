import { createFileRoute } from "@tanstack/react-router";
import { NotaApprovalPage } from "@/features/nota/components/approval/nota-approval-page";

interface ApprovalSearch {
  notaId?: string;
  standalone?: unknown;
}

export const Route = createFileRoute("/_authenticated/nota/approval")({
  // Only a text names a nota; `standalone` stays so the window keeps its layout.
  validateSearch: (s: Record<string, unknown>): ApprovalSearch => ({
    ...(typeof s.notaId === "string" && s.notaId ? { notaId: s.notaId } : {}),
    ...(s.standalone !== undefined ? { standalone: s.standalone } : {}),
  }),
  component: ApprovalRoute,
});

function ApprovalRoute() {
  const { notaId } = Route.useSearch();
  return <NotaApprovalPage notaId={notaId} />;
}
