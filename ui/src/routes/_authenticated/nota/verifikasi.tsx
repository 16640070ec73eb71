import { createFileRoute } from "@tanstack/react-router";
import { NotaVerifikasiPage } from "@/features/nota/components/pembayaran/nota-verifikasi-page";


export const Route = createFileRoute("/_authenticated/nota/verifikasi")({
  validateSearch: (s: Record<string, unknown>): { notaId?: string } => (typeof s.notaId === "string" ? { notaId: s.notaId } : {}),
  component: NotaVerifikasiPage,
});
