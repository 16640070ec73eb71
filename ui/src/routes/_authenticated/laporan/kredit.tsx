import { createFileRoute } from "@tanstack/react-router";
import { LaporanKreditPage } from "@/features/laporan/components/laporan-kredit-page";

export const Route = createFileRoute("/_authenticated/laporan/kredit")({ component: LaporanKreditPage });
