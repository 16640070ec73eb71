import { createFileRoute } from "@tanstack/react-router";
import { LaporanPajakOperasionalPage } from "@/features/pajak/components/laporan-pajak-operasional-page";

export const Route = createFileRoute("/_authenticated/laporan/pajak/operasional")({ component: LaporanPajakOperasionalPage });
