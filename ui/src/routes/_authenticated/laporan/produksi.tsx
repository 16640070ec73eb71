import { createFileRoute } from "@tanstack/react-router";
import { LaporanProduksiPage } from "@/features/laporan/components/laporan-produksi-page";

export const Route = createFileRoute("/_authenticated/laporan/produksi")({ component: LaporanProduksiPage });
