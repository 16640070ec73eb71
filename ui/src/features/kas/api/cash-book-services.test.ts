import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { kategoriAlokasiModalService } from "./kategori-alokasi-modal-service";
import { kategoriTransaksiService } from "./kategori-transaksi-service";
import { historyFilters, transaksiHistoryService } from "./transaksi-history-service";

beforeEach(() => vi.mocked(invoke).mockReset().mockResolvedValue([] as never));
const lastArgs = () => vi.mocked(invoke).mock.calls.at(-1)?.[1];
const rows = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `k${i}`, nama: `K${i}` }));

describe("the history's filter copy", () => {
  it.each([
    ["0 kept as the least remainder, an empty jenis dropped", { sisaGreaterThan: 0, jenis: "", page: 1, limit: 10 }, { sisaGreaterThan: 0, page: 1, limit: 10 }],
    ["an empty object as null", {}, null],
    ["nothing as null", undefined, null],
    ["page 0 and empty texts dropped", { page: 0, tanggalFrom: "", kategoriAlokasiModalId: "" }, null],
    [
      "every key given",
      { tanggalFrom: "2025-01-01", tanggalTo: "2025-01-31", kategoriAlokasiModalId: "k", jenis: "alokasi", sisaGreaterThan: 0.5, page: 3, limit: 10 },
      { tanggalFrom: "2025-01-01", tanggalTo: "2025-01-31", kategoriAlokasiModalId: "k", jenis: "alokasi", sisaGreaterThan: 0.5, page: 3, limit: 10 },
    ],
  ])("%s", (_, given, sent) => {
    expect(historyFilters(given)).toEqual(sent);
  });

  it("sends id null by leaving it out, and wraps an array answer as {data}", async () => {
    vi.mocked(invoke).mockResolvedValue([{ id: "h1" }] as never);
    expect(await transaksiHistoryService.getTransaksiHistory({})).toEqual({ data: [{ id: "h1" }] });
    expect(vi.mocked(invoke).mock.calls.at(-1)).toEqual(["get_transaksi_history", { filters: null }]);
    vi.mocked(invoke).mockResolvedValue({ data: [{ id: "h2" }], meta: { total: 25, totalPages: 3 } } as never);
    expect(await transaksiHistoryService.getTransaksiHistory({ page: 1, limit: 10 })).toEqual({
      data: [{ id: "h2" }],
      meta: { total: 25, totalPages: 3 },
    });
  });

  it("a read by id of nothing fails with the not-found text", async () => {
    vi.mocked(invoke).mockResolvedValue({ data: [] } as never);
    await expect(transaksiHistoryService.getTransaksiHistoryById("x")).rejects.toThrow("Transaksi History not found");
  });

  it("the screen's return is forced", async () => {
    vi.mocked(invoke).mockResolvedValue({ success: true, message: "Berhasil mengembalikan 1 sisa modal" } as never);
    await transaksiHistoryService.returnSisaModal(true);
    expect(vi.mocked(invoke).mock.calls.at(-1)).toEqual(["return_sisa_modal", { args: { force: true } }]);
  });
});

describe("the allocation categories' paging figures", () => {
  it.each([
    // page, records answered → total, totalPages
    [1, 10, 11, 2],
    [2, 0, 10, 1],
    [2, 10, 21, 3],
    [1, 3, 3, 1],
    [1, 0, 0, 0],
  ])("page %s with %s records", async (page, n, total, totalPages) => {
    vi.mocked(invoke).mockResolvedValue(rows(n) as never);
    const { meta, data } = await kategoriAlokasiModalService.getKategoriAlokasiModal({ page, limit: 10, search: "" });
    expect(data).toHaveLength(n);
    expect(meta).toEqual({ page, limit: 10, total, totalPages });
    expect(lastArgs()).toEqual({ filters: { page, limit: 10 } });
  });

  it("a search goes as typed (the back end encodes it); isActive is passed when given", async () => {
    await kategoriAlokasiModalService.getKategoriAlokasiModal({ search: "kas & 100%", isActive: false, page: 1, limit: 10 });
    expect(lastArgs()).toEqual({ filters: { search: "kas & 100%", isActive: false, page: 1, limit: 10 } });
  });

  it("a create carries a new id and both stamps; an update only its own stamp", async () => {
    await kategoriAlokasiModalService.createKategoriAlokasiModal({ kode: "KAM-0042", nama: "Peron", keterangan: "", isActive: true });
    const created = (lastArgs() as { data: Record<string, unknown> }).data;
    expect(created).toMatchObject({ kode: "KAM-0042", nama: "Peron", isActive: true });
    expect(created.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(created.createdAt).toBe(created.updatedAt);
    await kategoriAlokasiModalService.updateKategoriAlokasiModal("k1", { kode: "KAM-0042", nama: "Peron 2" });
    const updated = (lastArgs() as { data: Record<string, unknown> }).data;
    expect(updated).toMatchObject({ id: "k1", nama: "Peron 2" });
    expect(updated.createdAt).toBeUndefined();
  });
});

describe("the transaction categories and the cash book", () => {
  it.each([
    [{}, null],
    [{ search: "", tipe: "" }, null],
    [{ search: "gaji & upah", tipe: "hpp", isActive: false }, { search: "gaji & upah", tipe: "hpp", isActive: false }],
  ])("categories %j send filters %j", async (params, filters) => {
    await kategoriTransaksiService.getKategoriTransaksi(params);
    expect(lastArgs()).toEqual({ filters });
  });

  it("the cash book sends only what is given and keeps the answer's meta", async () => {
    vi.mocked(invoke).mockResolvedValue({ data: [{ noBukti: "B1" }], meta: { page: 2, limit: 10, total: 25, totalPages: 3 } } as never);
    const answer = await kategoriTransaksiService.getBukuKas({ page: 2, limit: 10, search: "", tanggalFrom: "2025-01-01", sortBy: "" });
    expect(lastArgs()).toEqual({ filters: { page: 2, limit: 10, tanggalFrom: "2025-01-01" } });
    expect(answer.meta.totalPages).toBe(3);
  });

  it("a new category is active unless told otherwise", async () => {
    await kategoriTransaksiService.createKategoriTransaksi({ kode: "BIAYA-X", nama: "X", tipe: "hpp" });
    expect(lastArgs()).toEqual({ data: { kode: "BIAYA-X", nama: "X", tipe: "hpp", isActive: true } });
  });
});
