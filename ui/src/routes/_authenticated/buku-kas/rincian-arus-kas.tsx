import { createFileRoute } from "@tanstack/react-router";
import { RincianArusKasPage } from "@/features/buku-kas/components/rincian-pages";
import { periodeSearch } from "@/features/buku-kas/lib/periode";

function RincianArusKasRoute() {
  return <RincianArusKasPage periode={Route.useSearch().periode} />;
}

export const Route = createFileRoute("/_authenticated/buku-kas/rincian-arus-kas")({ validateSearch: periodeSearch, component: RincianArusKasRoute });
