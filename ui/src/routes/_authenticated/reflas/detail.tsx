import { createFileRoute } from "@tanstack/react-router";
import { ReflasDetailPage } from "@/features/reflas/components/detail/reflas-detail-page";

function ReflasDetailRoute() {
  return <ReflasDetailPage reflasId={Route.useSearch().reflasId} />;
}

export const Route = createFileRoute("/_authenticated/reflas/detail")({
  validateSearch: (s: Record<string, unknown>): { reflasId?: string } => (typeof s.reflasId === "string" && s.reflasId !== "" ? { reflasId: s.reflasId } : {}),
  component: ReflasDetailRoute,
});
