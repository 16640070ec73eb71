import { createFileRoute } from "@tanstack/react-router";
import { LaporanReflasNotaPage } from "@/features/laporan/components/laporan-reflas-nota-page";

export const Route = createFileRoute("/_authenticated/laporan/reflas-nota")({ component: LaporanReflasNotaPage });
