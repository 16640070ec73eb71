import { createFileRoute } from "@tanstack/react-router";
import { RincianNeracaPage } from "@/features/buku-kas/components/rincian-neraca-page";
import { periodeSearch } from "@/features/buku-kas/lib/periode";

function RincianNeracaRoute() {
  return <RincianNeracaPage periode={Route.useSearch().periode} />;
}

export const Route = createFileRoute("/_authenticated/buku-kas/rincian-neraca")({ validateSearch: periodeSearch, component: RincianNeracaRoute });
