import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { normalizeNota, notaService } from "./nota-service";

const nota = (id: string, extra: Record<string, unknown> = {}) => ({ id, noNota: `N-${id}`, tanggalNota: "2026-12-01", supplierId: "s1", status: "draft", ...extra });

beforeEach(() => vi.mocked(invoke).mockReset());

describe("getNotas", () => {
  it.each([
    ["a full page promises one more", { page: 2, limit: 10 }, 10, { page: 2, limit: 10, total: 21, totalPages: 3 }],
    ["a short page is the last", { page: 2, limit: 10 }, 4, { page: 2, limit: 10, total: 14, totalPages: 2 }],
    ["no parameters: page 1 of 10", {}, 3, { page: 1, limit: 10, total: 3, totalPages: 1 }],
  ])("%s", async (_name, params, rows, meta) => {
    vi.mocked(invoke).mockResolvedValue(Array.from({ length: rows }, (_, i) => nota(String(i))) as never);
    const page = await notaService.getNotas(params);
    expect(page.meta).toEqual(meta);
    expect(page.data).toHaveLength(rows);
  });

  it.each([
    ["nothing set sends null", {}, null],
    ["an empty search is left out, a false flag is sent", { search: "", printed: false }, { printed: false }],
    [
      "texts, flags and paging together",
      { sortOrder: "desc", page: 1, needMyApproval: true, status: "draft", search: "a b" },
      { search: "a b", status: "draft", needMyApproval: true, page: 1, sortOrder: "desc" },
    ],
  ])("filters: %s", async (_name, params, filters) => {
    vi.mocked(invoke).mockResolvedValue([] as never);
    await notaService.getNotas(params);
    expect(vi.mocked(invoke).mock.calls[0]).toEqual(["get_notas", { id: null, filters }]);
  });

  it("an empty answer by id is 'Nota not found'", async () => {
    vi.mocked(invoke).mockResolvedValue([] as never);
    await expect(notaService.getNotaById("x")).rejects.toThrow("Nota not found");
  });
});

describe("normalizeNota", () => {
  it("takes the approval note from note or revisionNote", () => {
    const n = normalizeNota(nota("1", { approvals: [{ urutan: 1, revisionNote: "cek bruto" }, { urutan: 2, note: "ok" }] }));
    expect(n.approvals?.map((a) => a.catatan)).toEqual(["cek bruto", "ok"]);
  });

  it("folds _embed, keeping the nota's own supplier when _embed has none", () => {
    const n = normalizeNota(nota("1", { supplier: { nama: "Budi" }, items: [], _embed: { items: [{ id: "i1" }], totalHarusBayar: 500, approvals: [{ catatan: "a" }] } }));
    expect(n.supplier?.nama).toBe("Budi");
    expect(n.items).toEqual([{ id: "i1" }]);
    expect(n.totalHarusBayar).toBe(500);
    expect(n.approvals).toEqual([{ catatan: "a" }]);
  });

  it("approvals that are not a list become undefined", () => {
    expect(normalizeNota(nota("1", { approvals: "x" })).approvals).toBeUndefined();
  });
});

describe("commands", () => {
  it("approve sends a null note for an empty one; reject sends the note as given", async () => {
    vi.mocked(invoke).mockResolvedValue({} as never);
    await notaService.approveNota("n1", { catatan: "", updatedAt: "2026-12-01T00:00:00.000Z" }, "u1", "aksi-satu-dua");
    await notaService.rejectNota("n1", { catatan: "salah" }, "u1");
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ["approve_nota", { notaId: "n1", userId: "u1", catatan: null, updatedAt: "2026-12-01T00:00:00.000Z", idempotencyKey: "aksi-satu-dua" }],
      ["reject_nota", { notaId: "n1", userId: "u1", catatan: "salah", idempotencyKey: null }],
    ]);
  });

  it("a failed print mark is swallowed", async () => {
    const failure = new Error("offline");
    vi.mocked(invoke).mockRejectedValueOnce(failure as never);
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    await notaService.markPrinted("n1");
    expect(log.mock.calls).toEqual([["[NOTA] markPrinted gagal (diabaikan):", failure]]);
    log.mockRestore();
  });
});

describe("checkNoReflasExists", () => {
  it.each([
    ["the same number in other letters is taken", async () => ({ data: [{ noReflas: "rf-25-101" }] }), true],
    ["a number that only contains it is not", async () => ({ data: [{ noReflas: "RF-25-1010" }] }), false],
    ["a failed read answers free", async () => Promise.reject(new Error("NETWORK_ERROR")), false],
  ])("%s", async (_name, read, exists) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const search = vi.fn(read);
    expect(await notaService.checkNoReflasExists("RF-25-101", search)).toEqual({ exists });
    expect(search).toHaveBeenCalledWith({ search: "RF-25-101", limit: 1 });
    log.mockRestore();
  });
});
