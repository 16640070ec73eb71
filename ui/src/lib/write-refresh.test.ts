import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";

// The shell's event bus as the program has it: an event sent reaches every window, the sender too.
const bus = vi.hoisted(() => ({ listeners: [] as ((e: { payload: unknown }) => void)[], sent: [] as unknown[] }));
vi.mock("@/shell", () => ({
  isDesktopShell: () => true,
  emit: vi.fn((_event: string, payload: unknown) => {
    bus.sent.push(payload);
    for (const l of bus.listeners) l({ payload });
    return Promise.resolve();
  }),
  listen: vi.fn((_event: string, cb: (e: { payload: unknown }) => void) => {
    bus.listeners.push(cb);
    return Promise.resolve(() => {});
  }),
}));

import { followOtherWindowsWrites, readWriteRefresh, refreshAfterWrite } from "./write-refresh";

describe("a write told to the other windows", () => {
  it.each<[string, unknown, unknown]>([
    ["another window's keys are taken", { source: "b", keys: [["notas"], ["kas"]] }, [["notas"], ["kas"]]],
    ["this window's own announcement is not", { source: "a", keys: [["notas"]] }, null],
    ["no source", { keys: [["notas"]] }, null],
    ["keys that are not a list", { source: "b", keys: "notas" }, null],
    ["a key that is not a list", { source: "b", keys: [["notas"], "kas"] }, null],
    ["an empty key would refresh everything", { source: "b", keys: [[]] }, null],
    ["too many keys", { source: "b", keys: Array.from({ length: 65 }, () => ["x"]) }, null],
    ["not an object", "notas", null],
  ])("%s", (_name, payload, want) => {
    expect(readWriteRefresh(payload, "a")).toEqual(want);
  });

  it("refreshes the keys here and in the other window, and ignores its own echo", async () => {
    const here = new QueryClient();
    const there = new QueryClient();
    const hereSpy = vi.spyOn(here, "invalidateQueries");
    const thereSpy = vi.spyOn(there, "invalidateQueries");
    followOtherWindowsWrites(here);
    await Promise.resolve();
    // The other window runs its own copy of the module: its announcements carry another source.
    const otherWindow = bus.listeners.length;
    bus.listeners.push((e) => {
      const keys = readWriteRefresh(e.payload, "the-other-window");
      for (const queryKey of keys ?? []) void there.invalidateQueries({ queryKey });
    });

    await refreshAfterWrite(here, [["nota", "n1"], ["notas"]], [["kas"]]);

    expect(bus.sent).toHaveLength(1);
    expect(thereSpy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([["nota", "n1"], ["notas"], ["kas"]]);
    // Here: the two invalidated once (not again from its own echo); the refetched key is refetched.
    expect(hereSpy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([["nota", "n1"], ["notas"]]);
    bus.listeners.splice(otherWindow, 1);

    // A write of the other window reaches this one.
    bus.listeners[0]?.({ payload: { source: "the-other-window", keys: [["salah-bayar"]] } });
    expect(hereSpy.mock.calls.at(-1)?.[0]?.queryKey).toEqual(["salah-bayar"]);
  });
});
