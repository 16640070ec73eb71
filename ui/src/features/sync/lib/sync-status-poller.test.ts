import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncCounts } from "@/stores/sync-counts";
import { progressOf, SyncStatusPoller } from "./sync-status-poller";

const counts = (pending: number, syncing: number, failed = 0): SyncCounts => ({ pending, syncing, failed, completed: 0 });

describe("SyncStatusPoller", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    [counts(0, 0, 4), { phase: "idle", itemsProcessed: 0, itemsTotal: 0 }],
    [counts(3, 0), { phase: "idle", itemsProcessed: 0, itemsTotal: 3 }],
    [counts(2, 1), { phase: "push", itemsProcessed: 0, itemsTotal: 3 }],
  ])("summarises %j as %j", (c, p) => expect(progressOf(c)).toEqual(p));

  it("keeps one timer however often it is started, and stop ends it", async () => {
    const fetch = vi.fn(async () => counts(1, 0));
    const poller = new SyncStatusPoller(fetch);
    poller.start(1000);
    poller.start(1000);
    poller.start(1000);
    expect(fetch).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetch).toHaveBeenCalledTimes(8);
    poller.stop();
    expect(poller.isRunning).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetch).toHaveBeenCalledTimes(8);
  });

  it("hands each read to the counts and to listeners in the order they came; a failed read tells nobody", async () => {
    const seen: string[] = [];
    const stored: SyncCounts[] = [];
    let fail = false;
    const poller = new SyncStatusPoller(
      async () => {
        if (fail) throw "Failed to get sync queue stats: locked";
        return counts(0, 2);
      },
      (c) => stored.push(c),
    );
    poller.onProgress((p) => seen.push(`a:${p.phase}`));
    const remove = poller.onProgress((p) => seen.push(`b:${p.itemsTotal}`));
    await poller.updateStatus();
    remove();
    await poller.updateStatus();
    fail = true;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await poller.updateStatus();
    expect(seen).toEqual(["a:push", "b:2", "a:push"]);
    expect(stored).toHaveLength(2);
    expect(error).toHaveBeenCalledWith("[SYNC-SERVICE] Failed to update status:", "Failed to get sync queue stats: locked");
  });
});
