// Reading a workbook into plain rows of texts, numbers, booleans and dates. It runs only inside
// the sheet worker: the parser's faults on crafted files (prototype pollution, slow patterns)
// stay there, and the page gets nothing but structured-cloned rows.
import * as XLSX from "xlsx";
import { fromSheetDayNumber, type Cell } from "../lib/ba-readers";

export const SHEET_LIMITS = {
  maxBytes: 10 * 1024 * 1024,
  maxRows: 20_000,
  // Nothing a weighbridge writes lies beyond the old .xls width; wider ranges are clipped.
  maxColumns: 256,
} as const;

export class SheetTooLarge extends Error {}

export interface OpenedWorkbook {
  book: XLSX.WorkBook;
  sheetNames: string[];
}

export function openWorkbook(bytes: Uint8Array): OpenedWorkbook {
  if (bytes.byteLength > SHEET_LIMITS.maxBytes) throw new SheetTooLarge("file");
  // One row past the limit is read, so a sheet holding more is told apart from one at the limit.
  const book = XLSX.read(bytes, { type: "array", cellNF: true, cellDates: false, cellHTML: false, cellFormula: false, sheetRows: SHEET_LIMITS.maxRows + 1 });
  return { book, sheetNames: [...book.SheetNames] };
}

function cellValue(cell: XLSX.CellObject | undefined, date1904: boolean): Cell {
  if (!cell) return null;
  switch (cell.t) {
    case "n": {
      const n = cell.v as number;
      if (typeof n !== "number" || !Number.isFinite(n)) return null;
      return typeof cell.z === "string" && XLSX.SSF.is_date(cell.z) ? fromSheetDayNumber(date1904 ? n + 1462 : n) : n;
    }
    case "s":
      return typeof cell.v === "string" ? cell.v : String(cell.v ?? "");
    case "b":
      return cell.v === true;
    case "d":
      return cell.v instanceof Date ? cell.v : null;
    case "e":
      return typeof cell.w === "string" ? cell.w : null;
    default:
      return null;
  }
}

/** The sheet's rows from its first row on, trailing empty rows left out. */
export function sheetRows(opened: OpenedWorkbook, name: string): Cell[][] {
  if (!opened.sheetNames.includes(name)) return [];
  const sheet = opened.book.Sheets[name];
  const ref = sheet?.["!ref"];
  if (!sheet || !ref) return [];
  const range = XLSX.utils.decode_range(ref);
  const lastColumn = Math.min(range.e.c, SHEET_LIMITS.maxColumns - 1);
  const lastRow = Math.min(range.e.r, SHEET_LIMITS.maxRows);
  const date1904 = Boolean(opened.book.Workbook?.WBProps?.date1904);
  const rows: Cell[][] = [];
  let used = 0;
  for (let r = 0; r <= lastRow; r++) {
    const row: Cell[] = [];
    let filled = false;
    for (let c = 0; c <= lastColumn; c++) {
      const v = cellValue(sheet[XLSX.utils.encode_cell({ r, c })] as XLSX.CellObject | undefined, date1904);
      row.push(v);
      if (v !== null && v !== "") filled = true;
    }
    while (row.length > 0 && (row[row.length - 1] === null || row[row.length - 1] === "")) row.pop();
    rows.push(row);
    if (filled) used = rows.length;
  }
  rows.length = used;
  if (rows.length > SHEET_LIMITS.maxRows) throw new SheetTooLarge("rows");
  return rows;
}
