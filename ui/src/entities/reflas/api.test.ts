import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { reflasService, type ReflasListOptions } from "./api";

const SUPPLIER = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";

beforeEach(() => vi.mocked(invoke).mockReset());

describe("reflasService.getReflas", () => {
  it.each<[string, ReflasListOptions, Record<string, unknown> | null]>([
    ["nothing set sends no filters", {}, null],
    ["empty texts and zero numbers are left out", { search: "", status: "", page: 0, limit: 0, supir: "   " }, null],
    [
      "the create-nota picker",
      { status: "belum_dinota", supplierId: SUPPLIER, search: "RF-25", limit: 50 },
      { status: "belum_dinota", supplierId: SUPPLIER, search: "RF-25", limit: 50 },
    ],
    [
      "the four flags go also when false",
      { isRekonsiliasi: false, paidByMill: false, paidToSupplier: true, hasFoto: false },
      { isRekonsiliasi: false, paidByMill: false, paidToSupplier: true, hasFoto: false },
    ],
    ["a driver is sent trimmed", { supir: "\u00a0 ab cd \t" }, { supir: "ab cd" }],
    [
      "the list screen",
      { page: 2, limit: 10, sortBy: "tanggalReflas", sortOrder: "desc", tanggalFrom: "2025-01-01", tanggalTo: "2025-01-31" },
      { page: 2, limit: 10, sortBy: "tanggalReflas", sortOrder: "desc", tanggalFrom: "2025-01-01", tanggalTo: "2025-01-31" },
    ],
  ])("%s", async (_name, options, filters) => {
    vi.mocked(invoke).mockResolvedValueOnce([] as never);
    await reflasService.getReflas(options);
    expect(vi.mocked(invoke)).toHaveBeenCalledWith("get_reflas", { filters });
  });

  it.each([
    // page, limit, rows → total, totalPages
    [3, 10, 10, 31, 4],
    [3, 10, 4, 24, 3],
    [undefined, undefined, 0, 0, 0],
  ])("page %s limit %s with %s rows reports total %s of %s pages", async (page, limit, rows, total, totalPages) => {
    vi.mocked(invoke).mockResolvedValueOnce(Array.from({ length: rows }, (_, i) => ({ id: `r${i}` })) as never);
    const { data, meta } = await reflasService.getReflas({ page, limit });
    expect(data).toHaveLength(rows);
    expect(meta).toEqual({ page: page ?? 1, limit: limit ?? 10, total, totalPages });
  });
});

describe("reflasService.getReflasById", () => {
  it("answers the one record, asked without filters", async () => {
    vi.mocked(invoke).mockResolvedValueOnce([{ id: "R1", noReflas: "RF-1" }] as never);
    expect((await reflasService.getReflasById("R1")).noReflas).toBe("RF-1");
    expect(vi.mocked(invoke)).toHaveBeenCalledWith("get_reflas", { id: "R1", filters: null });
  });

  it("an empty answer is not found", async () => {
    vi.mocked(invoke).mockResolvedValueOnce([] as never);
    await expect(reflasService.getReflasById("R9")).rejects.toThrow("Reflas not found");
  });
});
