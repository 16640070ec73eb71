import { describe, expect, it } from "vitest";
import type { Nota } from "../api/types";
import { exportFileName, exportFilterEntries, exportParams, exportRow, readAllNotas } from "./export-nota-list";
import { hasActiveFilter, jumlahReflas, notaListParams, sisaTagihan } from "./list-rules";

const nota = (over: Partial<Nota>): Nota => ({ id: "n1", noNota: "NT-1", tanggalNota: "2025-03-05", supplierId: "s1", status: "siap_bayar", ...over });

describe("the list's Sisa Tagihan", () => {
  it.each([
    ["partly paid, a payment waiting", { status: "sebagian", sisaBelumBayar: 500, totalPendingPayments: 200 }, { kind: "amount", amount: 300 }],
    ["waiting more than is left shows 0", { status: "sebagian", sisaBelumBayar: 500, totalPendingPayments: 600 }, { kind: "amount", amount: 0 }],
    ["no remainder sent: the totals, never below 0", { status: "siap_bayar", totalHarusBayar: 1000, totalTerbayar: 1200 }, { kind: "amount", amount: 0 }],
    ["no remainder sent, part paid", { status: "siap_bayar", totalHarusBayar: 1000, totalTerbayar: 250 }, { kind: "amount", amount: 750 }],
    ["the local copy has no totals", { status: "sebagian" }, { kind: "amount", amount: 0 }],
    ["the server's remainder wins over the totals", { status: "siap_bayar", sisaBelumBayar: 40, totalHarusBayar: 1000 }, { kind: "amount", amount: 40 }],
    ["paid in full", { status: "lunas", sisaBelumBayar: 0 }, { kind: "lunas" }],
    ["draft", { status: "draft", sisaBelumBayar: 900 }, { kind: "none" }],
    ["first approval", { status: "validasi_1", sisaBelumBayar: 900 }, { kind: "none" }],
    ["second approval", { status: "validasi_2" }, { kind: "none" }],
    ["rejected", { status: "ditolak", sisaBelumBayar: 900 }, { kind: "none" }],
  ])("%s", (_name, over, expected) => {
    expect(sisaTagihan(nota(over as Partial<Nota>))).toEqual(expected);
  });

  it.each([
    [{ jumlahReflas: 3, items: [] }, 3],
    [{ items: [{ id: "a" }, { id: "b" }] }, 2],
    [{}, undefined],
  ])("counts the deliveries of %j as %s", (over, n) => {
    expect(jumlahReflas(nota(over as Partial<Nota>))).toBe(n);
  });
});

describe("the list read of the filters", () => {
  const from = new Date(2025, 2, 1, 0, 0, 0);
  const to = new Date(2025, 2, 20, 23, 30, 0);

  it("sends local calendar days, the print choice and the fixed order", () => {
    expect(notaListParams({ search: "", statusFilter: "draft", printedFilter: false, tanggalFrom: from, tanggalTo: to }, 2)).toEqual({
      page: 2,
      limit: 10,
      status: "draft",
      supplierId: undefined,
      tanggalFrom: "2025-03-01",
      tanggalTo: "2025-03-20",
      printed: false,
      sortBy: "createdAt",
      sortOrder: "desc",
    });
  });

  it("leaves the print choice out of the export", () => {
    const p = exportParams({ search: "NT", printedFilter: true, tanggalFrom: from, tanggalTo: to });
    expect(p).not.toHaveProperty("printed");
    expect(p).toMatchObject({ search: "NT", tanggalFrom: "2025-03-01", sortBy: "createdAt", sortOrder: "desc" });
  });

  it.each([
    [{ search: "" }, false],
    [{ search: "x" }, true],
    [{ search: "", printedFilter: false }, true],
    [{ search: "", tanggalFrom: from }, true],
  ])("%j has something to reset: %s", (f, expected) => {
    expect(hasActiveFilter(f)).toBe(expected);
  });
});

describe("the list export", () => {
  it("reads 2,500 notas as pages 1, 2 and 3 of 1,000", async () => {
    const pages: number[] = [];
    const all = await readAllNotas(async (p) => {
      pages.push(p.page ?? 0);
      const n = (p.page ?? 1) < 3 ? 1000 : 500;
      const data = Array.from({ length: n }, (_, i) => nota({ id: `${p.page}-${i}` }));
      return { data, meta: { page: p.page ?? 1, limit: 1000, total: 0, totalPages: n === 1000 ? (p.page ?? 1) + 1 : p.page ?? 1 } };
    }, {});
    expect(pages).toEqual([1, 2, 3]);
    expect(all).toHaveLength(2500);
  });

  it("writes one row per nota with its export labels and the creator", () => {
    expect(
      exportRow(nota({ status: "sebagian", supplier: { nama: "Budi" }, items: [{ id: "a" }], totalHarusBayar: 900, createdBy: { id: "u", nama: "Siti" } }), 0),
    ).toEqual([1, "NT-1", "05/03/2025", "Budi", 1, 0, 0, 900, 0, 0, "Sebagian", "Siti"]);
    expect(exportRow(nota({ status: "draft", createdByNama: "Agus" }), 4)).toEqual([5, "NT-1", "05/03/2025", "-", 0, 0, 0, 0, 0, 0, "Draft", "Agus"]);
  });

  it.each([
    [{ search: "", tanggalFrom: new Date(2025, 2, 1), tanggalTo: new Date(2025, 2, 20) }, ["Periode: 01 Mar 2025 - 20 Mar 2025"]],
    [{ search: "NT-7", statusFilter: "siap_bayar", tanggalFrom: new Date(2025, 2, 1) }, ["Status: Siap Bayar", "Search: NT-7"]],
    [{ search: "", statusFilter: "aneh" }, ["Status: aneh"]],
    [{ search: "" }, []],
  ])("describes the filters %j", (f, entries) => {
    expect(exportFilterEntries(f)).toEqual(entries);
  });

  it("names the file after the time of export", () => {
    expect(exportFileName(new Date(2025, 0, 2, 3, 4, 5))).toBe("Export_Nota_20250102_030405.xlsx");
  });
});
