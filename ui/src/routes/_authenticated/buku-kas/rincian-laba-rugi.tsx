import { createFileRoute } from "@tanstack/react-router";
import { RincianLabaRugiPage } from "@/features/buku-kas/components/rincian-pages";
import { periodeSearch } from "@/features/buku-kas/lib/periode";

function RincianLabaRugiRoute() {
  return <RincianLabaRugiPage periode={Route.useSearch().periode} />;
}

export const Route = createFileRoute("/_authenticated/buku-kas/rincian-laba-rugi")({ validateSearch: periodeSearch, component: RincianLabaRugiRoute });
