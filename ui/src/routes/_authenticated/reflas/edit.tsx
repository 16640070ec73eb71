import { createFileRoute } from "@tanstack/react-router";
import { ReflasEditPage } from "@/features/reflas/components/reflas-edit-page";

function ReflasEditRoute() {
  return <ReflasEditPage reflasId={Route.useSearch().reflasId} />;
}

export const Route = createFileRoute("/_authenticated/reflas/edit")({
  validateSearch: (s: Record<string, unknown>): { reflasId?: string } => (typeof s.reflasId === "string" && s.reflasId !== "" ? { reflasId: s.reflasId } : {}),
  component: ReflasEditRoute,
});
