import ExcelJS from "exceljs";
import * as XLSX from "xlsx";
import { describe, expect, it } from "vitest";
import { effectiveMapping, findHeaderRow, headerColumns, itemsFromSheet } from "../lib/ba-import";
import { openWorkbook, SHEET_LIMITS, SheetTooLarge, sheetRows } from "./sheet-read";

const HEADER = ["NO", "TANGGAL", "DRIVER", "NO REGISTER", "NO POL", "NETTO"];
const WEIGHINGS: (string | number | Date | null)[][] = [
  [1, new Date(2025, 1, 4, 12), "Budi", "R-001", "BK 1 AB", 6120],
  [2, "05/02/2025", "Andi", "R-002", "BK 2 CD", "7.350"],
  ["TOTAL", null, null, null, null, 13470],
  ["Grand Total", null, null, null, null, 13470],
  ["Sub-Total", null, null, null, null, 13470],
];

async function xlsxByExcelJs(): Promise<Uint8Array> {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Timbangan");
  ws.addRow(["PT MILL SAWIT"]);
  ws.addRow(["Laporan Timbangan"]);
  ws.addRow([]);
  ws.addRow(HEADER);
  for (const r of WEIGHINGS) ws.addRow(r);
  ws.getColumn(2).numFmt = "dd/mm/yyyy";
  wb.addWorksheet("Kosong");
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

function xlsBySheetJs(): Uint8Array {
  const day = (d: Date) => 25569 + Math.round((Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) - 0) / 86400000);
  const rows = [["PT MILL SAWIT"], ["Laporan Timbangan"], [], HEADER, ...WEIGHINGS.map((r) => r.map((c) => (c instanceof Date ? day(c) : c)))];
  const ws = XLSX.utils.aoa_to_sheet(rows);
  const cell = ws["B5"] as XLSX.CellObject;
  cell.z = "dd/mm/yyyy";
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, "Timbangan");
  return new Uint8Array(XLSX.write(wb, { type: "array", bookType: "biff8" }) as ArrayBuffer);
}

function items(bytes: Uint8Array) {
  const opened = openWorkbook(bytes);
  const rows = sheetRows(opened, opened.sheetNames[0] ?? "");
  const at = findHeaderRow(rows);
  const r = itemsFromSheet(rows, { headerIndex: at, mapping: effectiveMapping(headerColumns(rows[at]), {}), mode: "reflas" });
  if (!("items" in r)) throw new Error(r.error);
  return { names: opened.sheetNames, at, items: r.items.map((i) => ({ ...i, tanggalTimbang: [i.tanggalTimbang.getFullYear(), i.tanggalTimbang.getMonth() + 1, i.tanggalTimbang.getDate()] })) };
}

describe("reading weighbridge workbooks", () => {
  it("an .xlsx and an .xls of the same rows give the same items, dates as days, sum rows left out", async () => {
    const fromXlsx = items(await xlsxByExcelJs());
    const fromXls = items(xlsBySheetJs());
    expect(fromXlsx.names).toEqual(["Timbangan", "Kosong"]);
    expect(fromXlsx.at).toBe(3);
    expect(fromXlsx.items).toEqual([
      { millId: "", noReflas: "R-001", tanggalTimbang: [2025, 2, 4], supir: "Budi", noPolisi: "BK 1 AB", netto: 6120 },
      { millId: "", noReflas: "R-002", tanggalTimbang: [2025, 2, 5], supir: "Andi", noPolisi: "BK 2 CD", netto: 7350 },
    ]);
    expect(fromXls.items).toEqual(fromXlsx.items);
  });

  it("an empty sheet has no rows; an unknown sheet neither", async () => {
    const opened = openWorkbook(await xlsxByExcelJs());
    expect(sheetRows(opened, "Kosong")).toEqual([]);
    expect(sheetRows(opened, "__proto__")).toEqual([]);
  });

  it("refuses more rows than the limit and files over the size limit", () => {
    const ws = XLSX.utils.aoa_to_sheet(Array.from({ length: SHEET_LIMITS.maxRows + 1 }, (_, i) => [i]));
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, ws, "S");
    const opened = openWorkbook(new Uint8Array(XLSX.write(wb, { type: "array", bookType: "xlsx" }) as ArrayBuffer));
    expect(() => sheetRows(opened, "S")).toThrow(SheetTooLarge);
    expect(() => openWorkbook(new Uint8Array(SHEET_LIMITS.maxBytes + 1))).toThrow(SheetTooLarge);
  });

  it("a sheet at the limit is read whole", () => {
    const ws = XLSX.utils.aoa_to_sheet(Array.from({ length: SHEET_LIMITS.maxRows }, (_, i) => [i]));
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, ws, "S");
    const opened = openWorkbook(new Uint8Array(XLSX.write(wb, { type: "array", bookType: "xlsx" }) as ArrayBuffer));
    expect(sheetRows(opened, "S")).toHaveLength(SHEET_LIMITS.maxRows);
  });
});
