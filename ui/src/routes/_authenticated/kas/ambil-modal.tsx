import { createFileRoute } from "@tanstack/react-router";
import { AmbilModalPage } from "@/features/kas/components/ambil-modal-page";
import { useNetworkStatus } from "@/lib/network-status";

function KasRoute() {
  return <AmbilModalPage isOnline={useNetworkStatus().isOnline} />;
}

export const Route = createFileRoute("/_authenticated/kas/ambil-modal")({ component: KasRoute });
