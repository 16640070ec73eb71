import { createFileRoute } from "@tanstack/react-router";
import { LaporanChecklistPembayaranPage } from "@/features/pembayaran-mill/components/laporan-checklist-pembayaran-page";

export const Route = createFileRoute("/_authenticated/laporan/checklist-pembayaran")({ component: LaporanChecklistPembayaranPage });
