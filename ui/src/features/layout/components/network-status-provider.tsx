import { createContext, useContext, useEffect, useState } from "react";
import type * as React from "react";
import { listen } from "@/shell";
import { getNetworkStatus } from "../api/get-network-status";

// The server's reachability as the back end's monitor sees it, and the realtime channel's state.

export interface NetworkStatus {
  isOnline: boolean;
  isWebSocketConnected: boolean;
}

const NetworkStatusContext = createContext<NetworkStatus>({ isOnline: true, isWebSocketConnected: false });

export function NetworkStatusProvider({ children }: { children: React.ReactNode }) {
  const [status, setStatus] = useState<NetworkStatus>({
    isOnline: typeof navigator === "undefined" ? true : navigator.onLine,
    isWebSocketConnected: false,
  });

  useEffect(() => {
    let alive = true;
    const stops: (() => void)[] = [];
    getNetworkStatus()
      .then((isOnline) => alive && setStatus((s) => ({ ...s, isOnline })))
      .catch(() => {});
    void listen<{ isOnline?: unknown }>("network:status-changed", (e) => {
      if (typeof e.payload?.isOnline === "boolean") setStatus((s) => ({ ...s, isOnline: e.payload.isOnline as boolean }));
    }).then((u) => (alive ? stops.push(u) : u()));
    void listen<{ connected?: unknown; status?: unknown }>("websocket:status-changed", (e) => {
      const p = e.payload ?? {};
      const connected = p.connected === true || p.status === "connected";
      setStatus((s) => ({ ...s, isWebSocketConnected: connected }));
    }).then((u) => (alive ? stops.push(u) : u()));
    return () => {
      alive = false;
      for (const s of stops) s();
    };
  }, []);

  return <NetworkStatusContext.Provider value={status}>{children}</NetworkStatusContext.Provider>;
}

export function useNetworkStatus(): NetworkStatus {
  return useContext(NetworkStatusContext);
}
