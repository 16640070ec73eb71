import { createFileRoute } from "@tanstack/react-router";
import { NotaDetailPage } from "@/features/nota/components/detail/nota-detail-page";

function NotaDetailRoute() {
  return <NotaDetailPage notaId={Route.useSearch().notaId} />;
}

export const Route = createFileRoute("/_authenticated/nota/detail")({
  validateSearch: (s: Record<string, unknown>): { notaId?: string } => (typeof s.notaId === "string" && s.notaId !== "" ? { notaId: s.notaId } : {}),
  component: NotaDetailRoute,
});
