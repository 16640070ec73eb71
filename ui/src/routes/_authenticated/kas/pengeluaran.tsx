import { createFileRoute } from "@tanstack/react-router";
import { PengeluaranOperasionalPage } from "@/features/kas/components/pengeluaran-operasional-page";
import { useNetworkStatus } from "@/lib/network-status";

function KasRoute() {
  return <PengeluaranOperasionalPage isOnline={useNetworkStatus().isOnline} />;
}

export const Route = createFileRoute("/_authenticated/kas/pengeluaran")({ component: KasRoute });
