import { createFileRoute } from "@tanstack/react-router";
import { useNetworkStatus } from "@/features/layout/components/network-status-provider";
import { NotaVerifikasiPage } from "@/features/nota/components/pembayaran/nota-verifikasi-page";

function NotaVerifikasiRoute() {
  return <NotaVerifikasiPage isOnline={useNetworkStatus().isOnline} />;
}

export const Route = createFileRoute("/_authenticated/nota/verifikasi")({
  validateSearch: (s: Record<string, unknown>): { notaId?: string } => (typeof s.notaId === "string" ? { notaId: s.notaId } : {}),
  component: NotaVerifikasiRoute,
});
