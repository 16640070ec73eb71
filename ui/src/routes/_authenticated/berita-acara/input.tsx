import { createFileRoute } from "@tanstack/react-router";
import { InputBeritaAcaraPage } from "@/features/berita-acara/components/input/input-berita-acara-page";
import { useNetworkStatus } from "@/lib/network-status";

function InputBeritaAcaraRoute() {
  const { isOnline, isWebSocketConnected } = useNetworkStatus();
  return <InputBeritaAcaraPage isOnline={isOnline || isWebSocketConnected} />;
}

export const Route = createFileRoute("/_authenticated/berita-acara/input")({ component: InputBeritaAcaraRoute });
