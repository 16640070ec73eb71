import { createFileRoute } from "@tanstack/react-router";
import { SalahBayarPage } from "@/features/salah-bayar/components/salah-bayar-page";

function SalahBayarRoute() {
  const { beritaAcaraId } = Route.useSearch();
  return <SalahBayarPage key={beritaAcaraId ?? ""} beritaAcaraId={beritaAcaraId} />;
}

export const Route = createFileRoute("/_authenticated/berita-acara/salah-bayar")({
  // Only a text names a BA; anything else is ignored.
  validateSearch: (s: Record<string, unknown>): { beritaAcaraId?: string } =>
    typeof s.beritaAcaraId === "string" && s.beritaAcaraId !== "" ? { beritaAcaraId: s.beritaAcaraId } : {},
  component: SalahBayarRoute,
});
