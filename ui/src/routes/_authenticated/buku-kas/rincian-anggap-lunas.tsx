import { createFileRoute } from "@tanstack/react-router";
import { NotaAnggapLunasPage } from "@/features/buku-kas/components/rincian-pages";
import { periodeSearch } from "@/features/buku-kas/lib/periode";

function NotaAnggapLunasRoute() {
  return <NotaAnggapLunasPage periode={Route.useSearch().periode} />;
}

export const Route = createFileRoute("/_authenticated/buku-kas/rincian-anggap-lunas")({ validateSearch: periodeSearch, component: NotaAnggapLunasRoute });
