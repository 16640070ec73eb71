import { createFileRoute } from "@tanstack/react-router";
import { KategoriTransaksiPage } from "@/features/kas/components/kategori-transaksi-page";

function KategoriTransaksiRoute() {
  return <KategoriTransaksiPage />;
}

export const Route = createFileRoute("/_authenticated/pembukuan/kategori")({ component: KategoriTransaksiRoute });
