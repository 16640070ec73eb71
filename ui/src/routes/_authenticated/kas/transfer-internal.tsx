import { createFileRoute } from "@tanstack/react-router";
import { TransferInternalPage } from "@/features/kas/components/transfer-internal-page";
import { useNetworkStatus } from "@/lib/network-status";

function KasRoute() {
  return <TransferInternalPage isOnline={useNetworkStatus().isOnline} />;
}

export const Route = createFileRoute("/_authenticated/kas/transfer-internal")({ component: KasRoute });
