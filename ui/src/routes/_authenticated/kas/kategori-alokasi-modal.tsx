import { createFileRoute } from "@tanstack/react-router";
import { KategoriAlokasiModalPage } from "@/features/kas/components/kategori-alokasi-modal-page";

function KategoriAlokasiModalRoute() {
  return <KategoriAlokasiModalPage />;
}

export const Route = createFileRoute("/_authenticated/kas/kategori-alokasi-modal")({ component: KategoriAlokasiModalRoute });
