import { createContext, useContext, useEffect, useMemo, useState } from "react";
import type * as React from "react";
import { listen } from "@/shell";
import { isObject } from "./realtime";

// Whether the server is reachable (the back end's monitor, the browser's own flag) and whether its
// changes arrive live over the realtime channel, for every screen of the window.

export interface NetworkStatus {
  /** Reachable as last reported, or the realtime channel is up. */
  isOnline: boolean;
  /** When any of these last changed. */
  lastChecked: Date;
  isWebSocketConnected: boolean;
  lastSync: Date | null;
  isSyncing: boolean;
  pendingOperations: number;
}

/** The back end's two status reads, made once when the provider mounts. */
export interface NetworkStatusReads {
  network: () => Promise<unknown>;
  sync: () => Promise<unknown>;
}

export const OUTSIDE_PROVIDER = "useNetworkStatus must be used within NetworkStatusProvider";

const NetworkStatusContext = createContext<NetworkStatus | null>(null);

const browserOnline = () => (typeof navigator === "undefined" ? true : navigator.onLine);

/** The state after the mount reads: only fields of the right kind are taken. */
export function fromReads(s: NetworkStatus, network: unknown, sync: unknown, now: Date): NetworkStatus {
  const next = { ...s, lastChecked: now };
  if (isObject(network) && typeof network.isOnline === "boolean") next.isOnline = network.isOnline;
  if (isObject(sync)) {
    if (typeof sync.websocketConnected === "boolean") next.isWebSocketConnected = sync.websocketConnected;
    if (typeof sync.isSyncing === "boolean") next.isSyncing = sync.isSyncing;
    if (typeof sync.pendingOperations === "number" && Number.isFinite(sync.pendingOperations)) next.pendingOperations = sync.pendingOperations;
    if (typeof sync.lastSync === "number" && Number.isFinite(sync.lastSync)) next.lastSync = new Date(now.getTime() - sync.lastSync * 1000);
  }
  return next;
}

/** What the screens see: a connected realtime channel counts as online. */
export function visibleStatus(s: NetworkStatus): NetworkStatus {
  return { ...s, isOnline: s.isWebSocketConnected || s.isOnline };
}

export function NetworkStatusProvider({ reads, children }: { reads: NetworkStatusReads; children: React.ReactNode }) {
  const [status, setStatus] = useState<NetworkStatus>(() => ({
    isOnline: browserOnline(),
    lastChecked: new Date(),
    isWebSocketConnected: false,
    lastSync: null,
    isSyncing: false,
    pendingOperations: 0,
  }));

  useEffect(() => {
    let alive = true;
    const stops: (() => void)[] = [];
    const change = (patch: Partial<NetworkStatus>) => alive && setStatus((s) => ({ ...s, ...patch, lastChecked: new Date() }));
    Promise.all([reads.network(), reads.sync()])
      .then(([network, sync]) => alive && setStatus((s) => fromReads(s, network, sync, new Date())))
      .catch((error: unknown) => {
        console.warn("[NetworkStatusContext] Failed to check status:", error);
        change({ isOnline: browserOnline() });
      });
    void listen<unknown>("network:status-changed", (e) => {
      console.log("[NetworkStatusContext] Event received:", e.payload);
      if (isObject(e.payload) && typeof e.payload.isOnline === "boolean") change({ isOnline: e.payload.isOnline });
    }).then((u) => (alive ? stops.push(u) : u()), () => {});
    void listen<unknown>("websocket:status-changed", (e) => {
      console.log("[NetworkStatusContext] WebSocket status changed:", e.payload);
      if (isObject(e.payload) && typeof e.payload.connected === "boolean") change({ isWebSocketConnected: e.payload.connected });
    }).then((u) => (alive ? stops.push(u) : u()), () => {});
    const online = () => change({ isOnline: true });
    const offline = () => change({ isOnline: false });
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    return () => {
      alive = false;
      for (const s of stops) s();
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
    };
  }, [reads]);

  const value = useMemo(() => visibleStatus(status), [status]);
  return <NetworkStatusContext.Provider value={value}>{children}</NetworkStatusContext.Provider>;
}

export function useNetworkStatus(): NetworkStatus {
  const value = useContext(NetworkStatusContext);
  if (!value) throw new Error(OUTSIDE_PROVIDER);
  return value;
}
