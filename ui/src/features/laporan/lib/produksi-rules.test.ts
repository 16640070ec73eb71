import { describe, expect, it } from "vitest";
import {
  formatWhole,
  monthRange,
  produksiFileName,
  produksiTotalCells,
  statusBaRatio,
  sumOf,
  type LaporanProduksi,
  type ProduksiRow,
} from "./produksi-rules";

const row = (over: Partial<ProduksiRow>): ProduksiRow => ({
  no: 1,
  noReflas: "R-1",
  tanggal: "2025-03-02",
  sopir: "Udin",
  supplierNama: "Budi",
  bruto: 0,
  gradPersen: 0,
  gradKg: 0,
  netto: 0,
  hargaKontrak: 0,
  dpp: 0,
  dppBayangan: 0,
  ppn: 0,
  pph: 0,
  jumlahTagihan: 0,
  baStatus: "belum",
  nettoBA: null,
  selisihNetto: null,
  ...over,
});

describe("the production report's whole-number rule", () => {
  it.each([
    [1234.2, "1.235"],
    [1234, "1.234"],
    [0.01, "1"],
    [-1.5, "-1"],
    [1_500_000.0001, "1.500.001"],
    [Number.NaN, "0"],
    ["12", "0"],
    [null, "0"],
  ])("%s shows %s", (value, shown) => expect(formatWhole(value)).toBe(shown));
});

describe("the grand-total row", () => {
  const report: LaporanProduksi = {
    ptNama: "PT Sawit",
    periodeFrom: "2025-03-01",
    periodeTo: "2025-03-31",
    rows: [
      row({ bruto: 1000.4, gradKg: 20.2, netto: 980.2 }),
      row({ bruto: 2000, gradKg: 40, netto: 1960, baStatus: "ada" }),
      row({ bruto: "9" as unknown as number, gradKg: null as unknown as number, netto: 10 }),
    ],
    grandTotalDpp: 1234.2,
    grandTotalDppBayangan: 0,
    grandTotalPpn: 0,
    grandTotalPph: 0,
    grandTotalJumlahTagihan: 0,
    totalSelisihNetto: -2,
    totalReflasWithBA: 3,
    totalReflasWithoutBA: 2,
  };

  it("adds bruto, grading kg and netto of the rows, numbers only", () => {
    expect(sumOf(report.rows, "bruto")).toBeCloseTo(3000.4);
    expect(sumOf(report.rows, "gradKg")).toBeCloseTo(60.2);
    expect(sumOf([], "netto")).toBe(0);
    const cells = produksiTotalCells(report);
    expect(cells[3]).toBe("GRAND TOTAL");
    expect(cells.slice(5, 9)).toEqual(["3.001", "", "61", "2.951"]);
    expect(cells[10]).toBe("1.235");
  });

  it('reads "Status BA" 3/5 for three deliveries with a mill report and two without', () => {
    expect(statusBaRatio(report)).toBe("3/5");
    expect(produksiTotalCells(report)[15]).toBe("3/5");
  });
});

describe("the month and the file name", () => {
  it.each([
    ["2025-02", { from: "2025-02-01", to: "2025-02-28" }],
    ["2024-02", { from: "2024-02-01", to: "2024-02-29" }],
    ["2025-12", { from: "2025-12-01", to: "2025-12-31" }],
    ["2025-13", null],
    ["", null],
  ])("%s runs %j", (bulan, range) => expect(monthRange(bulan)).toEqual(range));

  it("writes one hyphen for a run of blanks in the company's name", () => {
    expect(produksiFileName("PT  Sawit Makmur", "xlsx", new Date(2025, 2, 7))).toBe(
      "Laporan-Produksi-PT-Sawit-Makmur-20250307.xlsx",
    );
  });
});
