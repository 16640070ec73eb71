import { createFileRoute } from "@tanstack/react-router";
import { useNetworkStatus } from "@/lib/network-status";
import { ReflasListPage } from "@/features/reflas/components/list/reflas-list-page";

function ReflasListRoute() {
  const { isOnline, isWebSocketConnected } = useNetworkStatus();
  return <ReflasListPage isOnline={isOnline || isWebSocketConnected} />;
}

export const Route = createFileRoute("/_authenticated/reflas/")({ component: ReflasListRoute });
