import { createFileRoute } from "@tanstack/react-router";
import { LaporanPpnPage } from "@/features/pajak/components/laporan-ppn-page";

export const Route = createFileRoute("/_authenticated/laporan/pajak/ba")({ component: LaporanPpnPage });
