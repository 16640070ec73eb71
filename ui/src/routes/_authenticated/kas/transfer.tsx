import { createFileRoute } from "@tanstack/react-router";
import { TransferKasPage } from "@/features/kas/components/transfer-kas-page";
import { useNetworkStatus } from "@/lib/network-status";

function KasRoute() {
  return <TransferKasPage isOnline={useNetworkStatus().isOnline} />;
}

export const Route = createFileRoute("/_authenticated/kas/transfer")({ component: KasRoute });
