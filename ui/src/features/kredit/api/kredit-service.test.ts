import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { kreditService, type Kredit } from "./kredit-service";

const stored: Kredit = {
  id: "k1",
  supplierId: "s1",
  tanggalKredit: "2026-11-02",
  jenisKredit: "Pupuk",
  nilaiAwal: 2_000_000,
  totalTerpotong: 500_000,
  sisa: 1_500_000,
  status: "aktif",
  keterangan: "",
  supplier: { id: "s1", nama: "Budi Santoso" },
};

beforeEach(() => vi.mocked(invoke).mockReset());

describe("kreditService", () => {
  it.each([
    ["nothing given sends null filters", {}, null],
    ["empty texts are left out", { search: "", supplierId: "", status: "", page: 1, limit: 10 }, { page: 1, limit: 10 }],
    ["spaces are sent as they are", { search: "  ", page: 2, limit: 10 }, { search: "  ", page: 2, limit: 10 }],
    ["every filter", { search: "urea", supplierId: "s1", status: "lunas", page: 1, limit: 10 }, { search: "urea", supplierId: "s1", status: "lunas", page: 1, limit: 10 }],
  ])("list: %s", async (_name, params, filters) => {
    vi.mocked(invoke).mockResolvedValue([] as never);
    await kreditService.list(params);
    expect(vi.mocked(invoke).mock.calls[0]).toEqual(["get_kredits", { filters }]);
  });

  it.each([
    ["no credits at all: page 1 of 0", 1, 0, { page: 1, limit: 10, total: 0, totalPages: 0 }],
    ["a full page offers one more", 1, 10, { page: 1, limit: 10, total: 11, totalPages: 2 }],
    ["the empty page after it", 2, 0, { page: 2, limit: 10, total: 10, totalPages: 1 }],
  ])("paging: %s", async (_name, page, rows, meta) => {
    vi.mocked(invoke).mockResolvedValue(Array.from({ length: rows }, (_, i) => ({ ...stored, id: `k${i}` })) as never);
    expect((await kreditService.list({ page, limit: 10 })).meta).toEqual(meta);
  });

  it("an id the back end no longer returns is 'Kredit not found'", async () => {
    vi.mocked(invoke).mockResolvedValue([] as never);
    await expect(kreditService.getById("gone")).rejects.toThrow("Kredit not found");
  });

  it("a new credit starts whole and active, with an id of its own", async () => {
    vi.mocked(invoke).mockResolvedValue({} as never);
    await kreditService.create({ supplierId: "s1", tanggalKredit: "2026-12-16", jenisKredit: "BBM", nilaiAwal: 750_000, keterangan: "" });
    const [cmd, { data }] = vi.mocked(invoke).mock.calls[0] as [string, { data: Kredit }];
    expect(cmd).toBe("save_kredit");
    expect(data).toMatchObject({ totalTerpotong: 0, sisa: 750_000, status: "aktif", pelunasan: [], createdBy: "" });
    expect(data.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("an edit keeps the server's deducted total, remainder and status", async () => {
    vi.mocked(invoke).mockResolvedValueOnce([stored] as never).mockResolvedValueOnce({} as never);
    await kreditService.update("k1", { supplierId: "s1", tanggalKredit: "2026-11-03", jenisKredit: "Pupuk Urea", nilaiAwal: 2_500_000, keterangan: "x" });
    const [, { data }] = vi.mocked(invoke).mock.calls[1] as [string, { data: Kredit }];
    expect(data).toMatchObject({ id: "k1", nilaiAwal: 2_500_000, jenisKredit: "Pupuk Urea", totalTerpotong: 500_000, sisa: 1_500_000, status: "aktif" });
  });
});
