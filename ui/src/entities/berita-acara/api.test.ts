import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn(), invokePending: vi.fn() }));

import { invoke } from "@/shell";
import { beritaAcaraFilters, beritaAcaraService, type BeritaAcaraFilters } from "./api";

beforeEach(() => vi.mocked(invoke).mockReset());

describe("beritaAcaraService.getBeritaAcaras", () => {
  it.each<[string, BeritaAcaraFilters, Record<string, unknown> | null]>([
    ["nothing set sends null", {}, null],
    ["empty texts and zero paging are dropped", { ptId: "", millId: "", page: 0, limit: 0 }, null],
    ["hasInvoice goes also when false", { hasInvoice: false }, { hasInvoice: false }],
    [
      "the list screen; withItems never leaves the screen",
      { ptId: "P1", millId: "M1", periodeFrom: "2025-01-01", periodeTo: "2025-01-31", statusRekonsiliasi: "selesai", withItems: false, limit: 500 },
      { ptId: "P1", millId: "M1", periodeFrom: "2025-01-01", periodeTo: "2025-01-31", statusRekonsiliasi: "selesai", limit: 500 },
    ],
  ])("%s", async (_name, f, filters) => {
    vi.mocked(invoke).mockResolvedValueOnce([] as never);
    await beritaAcaraService.getBeritaAcaras(f);
    expect(vi.mocked(invoke)).toHaveBeenCalledWith("get_berita_acaras", { filters });
    expect(beritaAcaraFilters(f)).toEqual(filters);
  });

  it.each([
    // page, limit, rows → meta
    [undefined, undefined, 0, { page: 1, limit: 10, total: 0, totalPages: 0 }],
    [undefined, undefined, 25, { page: 1, limit: 10, total: 25, totalPages: 3 }],
    [2, 500, 501, { page: 2, limit: 500, total: 501, totalPages: 2 }],
  ])("page %s, limit %s, %s rows: the meta is counted from the answer", async (page, limit, n, meta) => {
    vi.mocked(invoke).mockResolvedValueOnce(Array.from({ length: n }, (_, i) => ({ id: `b${i}` })) as never);
    const r = await beritaAcaraService.getBeritaAcaras({ page, limit });
    expect(r.meta).toEqual(meta);
    expect(r.data).toHaveLength(n);
  });
});

describe("beritaAcaraService by id and writes", () => {
  it("an empty answer is not found; else the first record", async () => {
    vi.mocked(invoke).mockResolvedValueOnce([] as never);
    await expect(beritaAcaraService.getBeritaAcaraById("b1")).rejects.toThrow("Berita acara not found");
    vi.mocked(invoke).mockResolvedValueOnce([{ id: "b1" }] as never);
    await expect(beritaAcaraService.getBeritaAcaraById("b1")).resolves.toEqual({ id: "b1" });
    expect(vi.mocked(invoke)).toHaveBeenLastCalledWith("get_berita_acaras", { id: "b1", filters: null });
  });

  it("a new BA is saved with id null, whatever id it carried", async () => {
    vi.mocked(invoke).mockResolvedValueOnce({} as never);
    await beritaAcaraService.createBeritaAcara({ id: "old", fileBA: "/u/x.pdf", items: [] });
    expect(vi.mocked(invoke)).toHaveBeenCalledWith("save_berita_acara", { data: { id: null, fileBA: "/u/x.pdf", items: [] } });
  });
});
