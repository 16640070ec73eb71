import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import type * as React from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

const bus = vi.hoisted(() => new Set<(e: { payload: unknown }) => void>());
vi.mock("@/shell", () => ({
  listen: async (_event: string, cb: (e: { payload: unknown }) => void) => {
    bus.add(cb);
    return () => bus.delete(cb);
  },
}));

import { createQueryClient } from "./query-client";
import { applyProgress, emptyRekonsiliasi, isReconciling, progressPercent, useRekonsiliasiProgress } from "./rekonsiliasi-progress";

const KEYS = [["berita-acara"], ["berita-acaras"], ["reflas"]];
const emit = (type: string, data: Record<string, unknown>) =>
  act(() => {
    for (const cb of bus) cb({ payload: { type, data } });
  });

function mount(baId = "ba1") {
  const client = createQueryClient();
  const invalidate = vi.spyOn(client, "invalidateQueries").mockResolvedValue();
  const wrapper = ({ children }: { children: React.ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  const hook = renderHook(() => useRekonsiliasiProgress(baId, KEYS), { wrapper });
  return { hook, refreshed: () => invalidate.mock.calls.map((c) => c[0]?.queryKey) };
}

const item = { noReflas: "RF-1", baItemId: "bi1", nettoBA: 1000, nettoSistem: 990, reflasId: "r1", reflas: { supplierNama: "Budi", tanggalReflas: "2026-12-01", noReflas: "RF-1" } };

describe("reconciliation progress", () => {
  afterEach(() => vi.useRealTimers());

  it("reads the event's snake_case names and ignores another BA's progress", () => {
    let s = applyProgress(emptyRekonsiliasi(), { ba_id: "ba1", status: "checking", total_items: 4, current_item: 1, message: "cek", item }, "ba1");
    expect(s.rekonsiliasiProgress).toMatchObject({ status: "checking", totalItems: 4, currentItem: 1, message: "cek" });
    expect(progressPercent(s.rekonsiliasiProgress)).toBe(25);
    expect(s.progressItems).toEqual([{ noReflas: "RF-1", status: "checking", nettoBA: 1000, nettoSistem: 990 }]);
    expect(Object.keys(s.baItemsStatus).sort()).toEqual(["RF-1", "bi1"]);
    expect(s.baItemsStatus.bi1).toMatchObject({ status: "checking", reflasId: "r1", reflasSupplierNama: "Budi", reflasTanggal: "2026-12-01", reflasMillNama: null });
    const before = s;
    s = applyProgress(s, { ba_id: "ba2", status: "matched", total_items: 9, current_item: 9 }, "ba1");
    expect(s).toBe(before);
    s = applyProgress(s, { baId: "ba1", status: "matched", item }, "ba1");
    expect(s.progressItems).toEqual([{ noReflas: "RF-1", status: "matched", nettoBA: 1000, nettoSistem: 990 }]);
  });

  it("applies a progress naming no BA, with its defaults", () => {
    const s = applyProgress(emptyRekonsiliasi(), {}, "ba1");
    expect(s.rekonsiliasiProgress).toEqual({ status: "checking", totalItems: 0, currentItem: 0, message: "", item: undefined });
    expect(progressPercent(s.rekonsiliasiProgress)).toBe(0);
    expect(isReconciling(s.rekonsiliasiProgress)).toBe(true);
    expect(isReconciling(null)).toBe(false);
  });

  it("a completed run refreshes the BA and delivery reads and clears 3 s later", async () => {
    vi.useFakeTimers();
    const { hook, refreshed } = mount();
    await act(async () => void (await Promise.resolve()));
    emit("ba:rekonsiliasi_progress", { ba_id: "ba1", status: "completed", total_items: 2, current_item: 2, item });
    expect(hook.result.current.rekonsiliasiProgress?.status).toBe("completed");
    expect(refreshed()).toEqual(KEYS);
    act(() => void vi.advanceTimersByTime(2999));
    expect(hook.result.current.rekonsiliasiProgress).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(hook.result.current.rekonsiliasiProgress).toBeNull();
    expect(hook.result.current.progressItems).toEqual([]);
  });

  it("a result refreshes only when it names this BA by berita_acara_id", async () => {
    const { refreshed } = mount();
    await act(async () => void (await Promise.resolve()));
    emit("ba:reconciled", { berita_acara_id: "ba2" });
    expect(refreshed()).toEqual([]);
    emit("ba:reconciled", { berita_acara_id: "ba1", matched_count: 3 });
    expect(refreshed()).toEqual(KEYS);
  });
});
