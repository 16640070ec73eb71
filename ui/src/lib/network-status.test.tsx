import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const bus = vi.hoisted(() => new Map<string, (e: { payload: unknown }) => void>());
vi.mock("@/shell", () => ({
  listen: async (event: string, cb: (e: { payload: unknown }) => void) => {
    bus.set(event, cb);
    return () => bus.delete(event);
  },
}));

import { NetworkStatusProvider, OUTSIDE_PROVIDER, useNetworkStatus, type NetworkStatusReads } from "./network-status";

function Probe() {
  const s = useNetworkStatus();
  return <div data-testid="s">{JSON.stringify({ online: s.isOnline, ws: s.isWebSocketConnected, syncing: s.isSyncing, pending: s.pendingOperations, lastSync: s.lastSync !== null })}</div>;
}
const read = () => JSON.parse(screen.getByTestId("s").textContent ?? "{}") as Record<string, unknown>;
const send = (event: string, payload: unknown) => act(() => bus.get(event)?.({ payload }));

function mount(reads: NetworkStatusReads) {
  render(
    <NetworkStatusProvider reads={reads}>
      <Probe />
    </NetworkStatusProvider>,
  );
}

describe("the network status provider", () => {
  it("takes the back end's reads, then follows both events and the browser", async () => {
    mount({
      network: async () => ({ isOnline: false }),
      sync: async () => ({ websocketConnected: false, isSyncing: true, pendingOperations: 3, lastSync: 60 }),
    });
    await waitFor(() => expect(read()).toEqual({ online: false, ws: false, syncing: true, pending: 3, lastSync: true }));
    await waitFor(() => expect(bus.has("websocket:status-changed")).toBe(true));
    // A connected channel counts as online, whatever the monitor last said.
    send("websocket:status-changed", { connected: true, timestamp: "t" });
    expect(read()).toMatchObject({ online: true, ws: true });
    send("websocket:status-changed", { connected: false });
    expect(read()).toMatchObject({ online: false, ws: false });
    send("network:status-changed", { isOnline: true });
    expect(read()).toMatchObject({ online: true });
    send("network:status-changed", { isOnline: "no" });
    expect(read()).toMatchObject({ online: true });
    act(() => void window.dispatchEvent(new Event("offline")));
    expect(read()).toMatchObject({ online: false });
    act(() => void window.dispatchEvent(new Event("online")));
    expect(read()).toMatchObject({ online: true });
  });

  it("falls back to the browser's flag when a read fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    mount({ network: async () => ({ isOnline: false }), sync: () => Promise.reject(new Error("gone")) });
    await waitFor(() => expect(warn).toHaveBeenCalled());
    expect(read()).toMatchObject({ online: navigator.onLine, ws: false });
    warn.mockRestore();
  });

  it("refuses to be read outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useNetworkStatus())).toThrow(OUTSIDE_PROVIDER);
  });
});

