import { createFileRoute } from "@tanstack/react-router";
import { BeritaAcaraListPage, type BaListStart } from "@/features/berita-acara/components/berita-acara-list-page";
import { baListStart } from "@/features/berita-acara/lib/ba-list-start";

function BeritaAcaraListRoute() {
  return <BeritaAcaraListPage start={Route.useSearch()} />;
}

export const Route = createFileRoute("/_authenticated/berita-acara/")({
  validateSearch: (s: Record<string, unknown>): BaListStart => baListStart(s),
  component: BeritaAcaraListRoute,
});
