import { createFileRoute } from "@tanstack/react-router";
import { LaporanHarianPembukuanPage } from "@/features/kas/components/laporan-harian-pembukuan-page";

export const Route = createFileRoute("/_authenticated/kas/laporan-harian-pembukuan")({ component: LaporanHarianPembukuanPage });
