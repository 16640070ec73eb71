import { QueryClientProvider } from "@tanstack/react-query";
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A fake event bus in place of the shell, the toasts and the beep recorded.
const bus = vi.hoisted(() => ({ handlers: new Map<string, Set<(e: { payload: unknown }) => void>>(), label: "main" }));
vi.mock("@/shell", () => ({
  listen: async (event: string, cb: (e: { payload: unknown }) => void) => {
    const set = bus.handlers.get(event) ?? new Set();
    set.add(cb);
    bus.handlers.set(event, set);
    return () => set.delete(cb);
  },
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => bus.label,
  notification: {},
}));
const shown = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({
  toast: Object.assign(vi.fn(), {
    success: vi.fn((t: string, o?: { description?: string }) => shown.push(`success:${t}${o?.description ? ` / ${o.description}` : ""}`)),
    info: vi.fn((t: string, o?: { description?: string }) => shown.push(`info:${t}${o?.description ? ` / ${o.description}` : ""}`)),
    error: vi.fn(),
    warning: vi.fn(),
  }),
}));
const beeps = vi.hoisted(() => ({ count: 0 }));
vi.mock("@/lib/notification-sound", () => ({ playNotificationSound: () => void beeps.count++ }));

import { setLocalAction } from "@/lib/local-actions";
import { createQueryClient } from "@/lib/query-client";
import { useAuthStore, normalizeUser } from "@/stores/auth-store";
import { useNotificationStore } from "@/stores/notification-store";
import { OWN_ECHO_GRACE_MS, WebSocketNotificationHandler } from "./websocket-notification-handler";

const send = (type: string, data: Record<string, unknown>) =>
  act(() => {
    for (const cb of bus.handlers.get("websocket:message") ?? []) cb({ payload: { type, data } });
  });
// A message that could be the user's own echo is told a moment after it arrived.
const emit = (type: string, data: Record<string, unknown>) => {
  send(type, data);
  act(() => void vi.advanceTimersByTime(OWN_ECHO_GRACE_MS));
};

function mount() {
  const client = createQueryClient();
  const invalidate = vi.spyOn(client, "invalidateQueries").mockResolvedValue();
  render(
    <QueryClientProvider client={client}>
      <WebSocketNotificationHandler />
    </QueryClientProvider>,
  );
  return { invalidate };
}
const settle = () => act(async () => void (await Promise.resolve()));
const records = () => useNotificationStore.getState().notifications.map((n) => n.title);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
  bus.handlers.clear();
  bus.label = "main";
  shown.length = 0;
  beeps.count = 0;
  useNotificationStore.setState({ notifications: [] });
  useAuthStore.setState({ user: normalizeUser({ id: "u-me", permissions: ["nota:approve"] }), isAuthenticated: true });
});
afterEach(() => vi.useRealTimers());

describe("WebSocketNotificationHandler", () => {
  it("announces another user's nota with both records, the toast and one beep", async () => {
    mount();
    await settle();
    emit("nota:created", { nota_id: "n1", no_nota: "NT-1", user_id: "u2", username: "sari" });
    expect(records()).toEqual(["Nota Perlu Approval", "Nota Baru"]);
    expect(shown).toEqual(["success:Nota baru: NT-1 / Perlu approval"]);
    expect(beeps.count).toBe(1);
  });

  it("silences the echo of the user's own action before 3 s and announces it after", async () => {
    mount();
    await settle();
    setLocalAction("nota_created", "n1");
    vi.advanceTimersByTime(2900);
    emit("nota:created", { nota_id: "n1", no_nota: "NT-1" });
    expect([shown.length, beeps.count, records().length]).toEqual([0, 0, 0]);
    setLocalAction("nota_created", "n2");
    vi.advanceTimersByTime(3000);
    emit("nota:created", { nota_id: "n2", no_nota: "NT-2" });
    expect([shown.length, beeps.count]).toEqual([1, 1]);
  });

  it("silences an echo that arrives just before the screen records the action", async () => {
    mount();
    await settle();
    send("nota:created", { nota_id: "n3", no_nota: "NT-3" });
    act(() => void vi.advanceTimersByTime(200));
    setLocalAction("nota_created", "n3");
    act(() => void vi.advanceTimersByTime(OWN_ECHO_GRACE_MS));
    expect([shown.length, beeps.count, records().length]).toEqual([0, 0, 0]);
  });

  it("shows A, B, A three times and A, A once", async () => {
    mount();
    await settle();
    const pay = (id: string) => emit("nota:payment_added", { nota_id: id, no_nota: id, jumlah_bayar: 1000 });
    pay("A");
    pay("B");
    pay("A");
    expect(beeps.count).toBe(3);
    vi.advanceTimersByTime(3000);
    pay("C");
    pay("C");
    expect(shown).toHaveLength(4);
    expect(beeps.count).toBe(4);
  });

  it("refreshes the cash reads on a new cash total, silently", async () => {
    const { invalidate } = mount();
    await settle();
    emit("kas:total_sisa_updated", { total_sisa: 10 });
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ["kas"] });
    expect([shown.length, beeps.count]).toEqual([0, 0]);
  });

  it("in another window adds the records but neither toasts nor beeps", async () => {
    bus.label = "nota-detail-n1";
    mount();
    await settle();
    emit("nota:approved", { nota_id: "n1", no_nota: "NT-1", approved_by: "u2", approver_username: "sari" });
    expect(records()).toEqual(["Nota Di-approve"]);
    expect([shown.length, beeps.count]).toEqual([0, 0]);
  });

  it("never announces an approval of the user's own, even after 3 s", async () => {
    mount();
    await settle();
    vi.advanceTimersByTime(4000);
    emit("nota:approved", { nota_id: "n1", no_nota: "NT-1", approved_by: "u-me" });
    emit("nota:rejected", { nota_id: "n1", no_nota: "NT-1", rejected_by: "u-me" });
    expect([shown.length, beeps.count, records().length]).toEqual([0, 0, 0]);
  });

  it("shows a message's texts as text, never as markup", async () => {
    mount();
    await settle();
    emit("reflas:updated", { reflas_id: "r1", no_reflas: "<img src=x onerror=alert(1)>" });
    expect(shown).toEqual(["info:Reflas <img src=x onerror=alert(1)> telah diupdate"]);
  });
});
