import { createFileRoute } from "@tanstack/react-router";
import { useNetworkStatus } from "@/features/layout/components/network-status-provider";
import { CreateNotaPage } from "@/features/nota/components/create/create-nota-page";
import { createNotaSources } from "./-create-nota-sources";

function CreateNotaRoute() {
  const { isOnline, isWebSocketConnected } = useNetworkStatus();
  return <CreateNotaPage sources={createNotaSources} isOnline={isOnline || isWebSocketConnected} />;
}

export const Route = createFileRoute("/_authenticated/nota/buat")({ component: CreateNotaRoute });
