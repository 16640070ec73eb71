import { describe, expect, it } from "vitest";
import {
  EMPTY_PASTE,
  effectiveMapping,
  findHeaderRow,
  headerColumns,
  headerRowChoices,
  IMPORT_TEXT,
  itemsFromPaste,
  itemsFromSheet,
  type Row,
} from "./ba-import";

const TODAY = new Date(2031, 6, 9, 12);
const today = () => TODAY;

// A weighbridge sheet: a title block, the header in row 4, weighings and the sum rows.
const SHEET: Row[] = [
  ["PT MILL SAWIT", null, null],
  ["Laporan Timbangan Februari"],
  [],
  ["NO", "TANGGAL", "DRIVER", "NO REGISTER", "NO POL", "NETTO"],
  [1, 45692, "Budi", "R-001", "BK 1 AB", 6120],
  [2, "05/02/2025", "Andi ", " R-002", "BK 2 CD", "7.350"],
  [3, 45694, "", "", "", 0],
  [4, 45694, "Sari", "", "BK 3", 480],
  ["Sub-Total", null, null, null, null, 13950],
  [null, null, null, "TOTAL", null, 13950],
  ["Grand Total", null, null, null, null, 13950],
];

describe("header row and mapping", () => {
  it("finds the header in row 4 and proposes TANGGAL, NO REGISTER, DRIVER, NO POL, NETTO", () => {
    const at = findHeaderRow(SHEET);
    expect(at).toBe(3);
    expect(effectiveMapping(headerColumns(SHEET[at]), {})).toEqual({
      tanggalTimbang: "TANGGAL",
      noReflas: "NO REGISTER",
      supir: "DRIVER",
      noPolisi: "NO POL",
      netto: "NETTO",
    });
  });

  it("takes row 1 when no row names a date and a number column", () => {
    expect(findHeaderRow([["a", "b"], ["tanggal", "x"]])).toBe(0);
    expect(findHeaderRow([])).toBe(0);
  });

  it("looks only at the first 30 rows", () => {
    const rows: Row[] = Array.from({ length: 30 }, () => ["x"]);
    rows.push(["TGL", "NETTO"]);
    expect(findHeaderRow(rows)).toBe(0);
    expect(headerRowChoices(rows)).toHaveLength(30);
  });

  it("labels the header choices with the row's cells, cut to 80 characters", () => {
    const [first] = headerRowChoices([["A".repeat(50), "B".repeat(50)]]);
    expect(first?.label).toBe(`Baris 1 – ${"A".repeat(50)} | ${"B".repeat(27)}`);
  });

  it("keeps a choice its new header still has, and proposes the rest", () => {
    const other = headerColumns(["Tgl Masuk", "Supir", "Berat Timbangan", "", "Catatan"]);
    expect(other.map((c) => c.label)).toEqual(["Tgl Masuk", "Supir", "Berat Timbangan", "(tanpa header)", "Catatan"]);
    expect(effectiveMapping(other, { supir: "Catatan", noReflas: "NO REGISTER" })).toEqual({
      tanggalTimbang: "Tgl Masuk",
      supir: "Catatan",
      netto: "Berat Timbangan",
    });
  });
});

const mapping = effectiveMapping(headerColumns(SHEET[3]), {});

describe("itemsFromSheet", () => {
  it("number mode: sum rows and rows with neither number nor netto are left out", () => {
    const r = itemsFromSheet(SHEET, { headerIndex: 3, mapping, mode: "reflas", millId: "m-1", today });
    if (!("items" in r)) throw new Error(r.error);
    expect(r.items.map((i) => [i.noReflas, i.netto, i.supir, i.millId])).toEqual([
      ["R-001", 6120, "Budi", ""],
      ["R-002", 7350, "Andi", ""],
      ["", 480, "Sari", ""],
    ]);
    expect(r.items[0]?.tanggalTimbang.getDate()).toBe(4);
    expect(r.items[1]?.tanggalTimbang.getMonth()).toBe(1);
  });

  it("netto mode: every row with a netto, none of the sum rows, the BA's mill on each", () => {
    // The number column still tells the sum rows, though netto mode takes no numbers.
    const r = itemsFromSheet(SHEET, { headerIndex: 3, mapping, mode: "netto", millId: "m-1", today });
    if (!("items" in r)) throw new Error(r.error);
    expect(r.items.map((i) => [i.noReflas, i.netto, i.millId])).toEqual([
      ["", 6120, "m-1"],
      ["", 7350, "m-1"],
      ["", 480, "m-1"],
    ]);
  });

  it("a number with a netto of 0 is kept in number mode but not in netto mode", () => {
    const rows: Row[] = [["TGL", "NO", "NETTO"], [45692, "R-9", 0]];
    const m = effectiveMapping(headerColumns(rows[0]), { noReflas: "NO" });
    expect(itemsFromSheet(rows, { headerIndex: 0, mapping: m, mode: "reflas", today })).toMatchObject({ items: [{ noReflas: "R-9", netto: 0 }] });
    expect(itemsFromSheet(rows, { headerIndex: 0, mapping: m, mode: "netto", today })).toEqual({ error: IMPORT_TEXT.noneValid });
  });

  it.each([
    ["no sheet", undefined, mapping, "reflas", IMPORT_TEXT.noSheet],
    ["one row", [SHEET[3] as Row], mapping, "reflas", IMPORT_TEXT.noRows],
    ["no rows", [], mapping, "reflas", IMPORT_TEXT.noRows],
    ["no number column in number mode", SHEET, { ...mapping, noReflas: undefined }, "reflas", IMPORT_TEXT.mappingReflas],
    ["no netto column", SHEET, { ...mapping, netto: undefined }, "netto", IMPORT_TEXT.mappingNetto],
    ["a mapped header the sheet lacks", SHEET, { ...mapping, tanggalTimbang: "TANGGAL MASUK" }, "netto", IMPORT_TEXT.mappingNetto],
  ] as const)("%s: %s", (_what, rows, m, mode, error) => {
    expect(itemsFromSheet(rows as Row[] | undefined, { headerIndex: 3, mapping: m, mode, today })).toEqual({ error });
  });
});

describe("itemsFromPaste", () => {
  it("five numbers and four nettos give five items, the last with netto 0", () => {
    const items = itemsFromPaste(
      { ...EMPTY_PASTE, noReflas: "R-1\nR-2\r\nR-3\n\nR-4\nR-5\n", netto: "1.000\n2000\t\n3,000\n4000", tanggalTimbang: "04/02/2026\n05/02/2026" },
      { mode: "reflas", millOfNumber: new Map([["R-2", "m-2"]]), fallbackMillId: "m-1", today },
    );
    expect(items.map((i) => [i.noReflas, i.netto, i.millId])).toEqual([
      ["R-1", 1000, "m-1"],
      ["R-2", 2000, "m-2"],
      ["R-3", 3000, "m-1"],
      ["R-4", 4000, "m-1"],
      ["R-5", 0, "m-1"],
    ]);
    expect(items.map((i) => i.tanggalTimbang.getDate())).toEqual([4, 5, 9, 9, 9]);
  });

  it("netto mode ignores the number box", () => {
    const items = itemsFromPaste({ ...EMPTY_PASTE, noReflas: "R-1\nR-2\nR-3", netto: "10" }, { mode: "netto", fallbackMillId: "m-1", today });
    expect(items.map((i) => [i.noReflas, i.netto, i.millId])).toEqual([["", 10, "m-1"]]);
  });

  it("nothing pasted gives no item", () => {
    expect(itemsFromPaste({ ...EMPTY_PASTE, supir: " \n\t\n" }, { mode: "reflas", today })).toEqual([]);
  });
});
