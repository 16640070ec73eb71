import type { Alignment, Borders, Cell, Font, Workbook, Worksheet } from "exceljs";
import { saveExportedFile } from "@/lib/export";
import type { Nota } from "../api/types";
import { notaDisplayRows } from "./display-rows";
import { NOTA_COMPANY_NAME_1, NOTA_COMPANY_NAME_2 } from "./print-fonts";
import {
  NOTA_MIN_TABLE_ROWS,
  NOTA_PRINT_TITLE,
  NOTA_PRINT_WARNINGS,
  NOTA_ROWS_PER_PAGE,
  NOTA_SIGNATORY_DEFAULT,
  NOTA_TABLE_HEADERS,
  notaRowCells,
  notaSignatureNames,
  notaAmountText,
  notaSupplierAlamat,
  notaSupplierName,
  notaTanggalText,
  notaTotalCells,
  potonganLineAmount,
  potonganLineText,
  struckMethod,
} from "./print-layout";
import { buildNotaPrintPages, type NotaPrintPage } from "./print-pages";

// The nota as a one-sheet spreadsheet laid out like the paper receipt. Figures are written as the
// receipt's texts, not as numbers, so the file reads exactly as the print.

export const NOTA_EXCEL_COLUMN_WIDTHS = [3.29, 4.29, 10.57, 11.43, 20, 10.86, 8.86, 8.43, 11.71, 8.57, 15, 15] as const;
/** The sheet row of the delivery table's head; display rows start below it. */
export const NOTA_EXCEL_HEADER_ROW = 9;

const BLACK = "FF000000";
const RED = "FFFF0000";
const FONT = "Times New Roman";
const thin = { style: "thin", color: { argb: BLACK } } as const;
const BORDER: Partial<Borders> = { top: thin, left: thin, bottom: thin, right: thin };
const COLUMNS = "ABCDEFGHIJKL";

interface Style {
  size?: number;
  bold?: boolean;
  italic?: boolean;
  red?: boolean;
  h?: Alignment["horizontal"];
  v?: Alignment["vertical"];
  wrap?: boolean;
  border?: boolean;
}

const font = (s: Style): Partial<Font> => ({
  name: FONT,
  size: s.size ?? 12,
  ...(s.bold ? { bold: true } : {}),
  ...(s.italic ? { italic: true } : {}),
  ...(s.red ? { color: { argb: RED } } : {}),
});

function style(cell: Cell, s: Style): void {
  cell.font = font(s);
  if (s.h || s.v || s.wrap) cell.alignment = { horizontal: s.h, vertical: s.v, wrapText: s.wrap };
  if (s.border) cell.border = BORDER;
}

function put(ws: Worksheet, ref: string, value: Cell["value"], s: Style): Cell {
  const cell = ws.getCell(ref);
  cell.value = value;
  style(cell, s);
  return cell;
}

/** Borders every cell B..L of a row, keeping what is already styled there. */
function borderRow(ws: Worksheet, row: number, red: ReadonlySet<string> = new Set(), s: Style = {}): void {
  for (const col of COLUMNS.slice(1)) {
    const cell = ws.getCell(`${col}${row}`);
    if (!cell.font) cell.font = font({ ...s, red: red.has(col) });
    cell.border = BORDER;
  }
}

/** Rows after which a printed page ends: every page holds as many delivery rows as the screen print. */
export function notaExcelRowBreaks(displayRowCount: number): number[] {
  const pages = Math.ceil(displayRowCount / NOTA_ROWS_PER_PAGE);
  const breaks: number[] = [];
  for (let k = 1; k < pages; k++) breaks.push(NOTA_EXCEL_HEADER_ROW + NOTA_ROWS_PER_PAGE * k);
  return breaks;
}

function writeHead(ws: Worksheet, nota: Nota): void {
  put(ws, "B1", NOTA_COMPANY_NAME_1, { bold: true, size: 14, h: "left", v: "middle" });
  put(ws, "B2", NOTA_COMPANY_NAME_2, { bold: true, size: 14, h: "left", v: "middle" });
  ws.getRow(1).height = 20;
  ws.getRow(2).height = 20;
  NOTA_PRINT_WARNINGS.forEach((warning, i) => {
    const r = 3 + i;
    put(ws, `F${r}`, String(i + 1), { italic: true, h: "center" });
    ws.mergeCells(`G${r}:L${r}`);
    put(ws, `G${r}`, warning, { italic: true, h: "left" });
    ws.getRow(r).height = 15;
  });
  put(ws, "B5", NOTA_PRINT_TITLE, { bold: true, h: "left" });
  put(ws, "B6", "NAMA PETANI/PENGEPUL", { bold: true });
  put(ws, "E6", `: ${notaSupplierName(nota)}`, { bold: true });
  put(ws, "K6", `Tanggal Nota:  ${notaTanggalText(nota)}`, { bold: true, h: "right" });
  put(ws, "B7", "ALAMAT", { bold: true });
  put(ws, "E7", `: ${notaSupplierAlamat(nota)}`, { bold: true });
  for (const r of [5, 6, 7]) ws.getRow(r).height = 15;

  NOTA_TABLE_HEADERS.forEach((parts, i) => {
    put(ws, `${COLUMNS[i + 1]}${NOTA_EXCEL_HEADER_ROW}`, parts.join("\n"), { bold: true, h: "center", wrap: true, border: true });
  });
  ws.getRow(NOTA_EXCEL_HEADER_ROW).height = 35;
}

const RED_COLUMNS = new Set(["H", "I", "L"]);

/** Writes the delivery rows and their padding; answers the next free row. */
function writeItems(ws: Worksheet, nota: Nota): number {
  const rows = notaDisplayRows(nota.items);
  let r = NOTA_EXCEL_HEADER_ROW + 1;
  rows.forEach((row, i) => {
    const c = notaRowCells(row, i);
    const centre = (ref: string, v: string) => put(ws, `${ref}${r}`, v, { h: "center", border: true });
    const right = (ref: string, v: string) => put(ws, `${ref}${r}`, v, { h: "right", border: true, red: RED_COLUMNS.has(ref) });
    centre("B", c.no);
    centre("C", c.tanggal);
    centre("D", c.driver);
    centre("E", row.noReflas ?? "");
    right("F", c.bruto);
    centre("G", c.gradPct);
    right("H", c.gradKg);
    right("I", c.netto);
    centre("J", c.pks);
    right("K", c.harga);
    right("L", c.jumlah);
    ws.getRow(r).height = 18;
    r++;
  });
  for (let filled = rows.length; filled < NOTA_MIN_TABLE_ROWS; filled++, r++) {
    borderRow(ws, r, RED_COLUMNS);
    ws.getRow(r).height = 18;
  }

  const totals = notaTotalCells(rows);
  ws.mergeCells(`B${r}:E${r}`);
  put(ws, `B${r}`, "JUMLAH TOTAL", { bold: true, h: "center" });
  put(ws, `F${r}`, totals.bruto, { bold: true, h: "right" });
  put(ws, `I${r}`, totals.netto, { bold: true, h: "right" });
  put(ws, `L${r}`, totals.jumlah, { bold: true, h: "right", red: true });
  borderRow(ws, r, new Set(), { bold: true });
  ws.getRow(r).height = 18;
  return r + 1;
}

function writePotongan(ws: Worksheet, page: NotaPrintPage, first: number): number {
  const lines = page.potonganItems;
  const last = first + lines.length - 1;
  ws.mergeCells(`B${first}:D${last}`);
  put(ws, `B${first}`, "Potongan", { h: "center", v: "middle" });
  lines.forEach((line, i) => {
    const r = first + i;
    ws.mergeCells(`E${r}:K${r}`);
    put(ws, `E${r}`, potonganLineText(line, i), { h: "left" });
    put(ws, `L${r}`, potonganLineAmount(line, i, lines.length), { h: "right" });
    borderRow(ws, r);
    ws.getRow(r).height = 15;
  });

  const r = last + 1;
  const struck = struckMethod(page);
  const bold = font({ bold: true });
  ws.mergeCells(`B${r}:K${r}`);
  const label = struck
    ? {
        richText: [
          { text: "JUMLAH SISA DI BAYAR (", font: bold },
          { text: "Tunai", font: struck === "Tunai" ? { ...bold, strike: true } : bold },
          { text: " / ", font: bold },
          { text: "Transfer", font: struck === "Transfer" ? { ...bold, strike: true } : bold },
          { text: ")", font: bold },
        ],
      }
    : "JUMLAH SISA DI BAYAR (Tunai / Transfer)";
  put(ws, `B${r}`, label, { bold: true, h: "center" });
  put(ws, `L${r}`, notaAmountText(page.displayJumlahBersih), { bold: true, h: "right", red: true });
  borderRow(ws, r, new Set(), { bold: true });
  ws.getRow(r).height = 15;
  return r + 1;
}

type Span = readonly [from: string, to: string, value: string];

function writeSignatureRow(ws: Worksheet, r: number, spans: readonly Span[], bold: boolean): void {
  for (const [from, to, value] of spans) {
    ws.mergeCells(`${from}${r}:${to}${r}`);
    put(ws, `${from}${r}`, value, { bold, h: "center" });
  }
  ws.getRow(r).height = 15;
}

/** An empty row, the heads, room to sign, the names; answers the last row. */
function writeSignatures(ws: Worksheet, nota: Nota, signatory: string, first: number): number {
  const heads = first + 1;
  const last = heads + 3;
  const names = notaSignatureNames(nota, signatory);
  writeSignatureRow(
    ws,
    heads,
    [
      ["B", "D", "Hormat kami,"],
      ["E", "F", "Diterima oleh"],
      ["G", "J", "Diperiksa oleh"],
      ["K", "L", "Dibuat oleh"],
    ],
    true,
  );
  writeSignatureRow(
    ws,
    last,
    [
      ["B", "D", names.signatory],
      ["E", "F", names.receiver],
      ["G", "H", names.firstApprover],
      ["I", "J", names.secondApprover],
      ["K", "L", names.creator],
    ],
    false,
  );
  return last;
}

function setUpPrinting(ws: Worksheet, lastRow: number, displayRowCount: number): void {
  Object.assign(ws.pageSetup, {
    printArea: `A1:L${lastRow}`,
    printTitlesRow: `${NOTA_EXCEL_HEADER_ROW}:${NOTA_EXCEL_HEADER_ROW}`,
    margins: { left: 0.7, right: 0.7, top: 0.75, bottom: 0.75, header: 0.3, footer: 0.3 },
    paperSize: 1,
    orientation: "portrait",
    scale: 100,
    fitToPage: false,
    fitToWidth: 1,
    fitToHeight: 0,
    showGridLines: false,
    showRowColHeaders: false,
    blackAndWhite: false,
    draft: false,
    firstPageNumber: 1,
    horizontalDpi: 300,
    verticalDpi: 300,
  });
  // Breaks are marked manual, or a spreadsheet program would lay the pages out again by itself.
  for (const r of notaExcelRowBreaks(displayRowCount)) ws.getRow(r).addPageBreak();
}

export function addNotaWorksheet(workbook: Workbook, nota: Nota, page: NotaPrintPage, signatory = NOTA_SIGNATORY_DEFAULT): Worksheet {
  const ws = workbook.addWorksheet(page.sheetName, { views: [{ showGridLines: false }] });
  NOTA_EXCEL_COLUMN_WIDTHS.forEach((w, i) => (ws.getColumn(i + 1).width = w));
  writeHead(ws, nota);
  const afterItems = writeItems(ws, nota);
  const afterPotongan = writePotongan(ws, page, afterItems);
  const last = writeSignatures(ws, nota, signatory, afterPotongan);
  setUpPrinting(ws, last, notaDisplayRows(nota.items).length);
  return ws;
}

export async function buildNotaWorkbook(nota: Nota, simulate: boolean, signatory = NOTA_SIGNATORY_DEFAULT): Promise<Workbook> {
  // exceljs is large; it is loaded when a nota is first exported.
  const { default: ExcelJS } = await import("exceljs");
  const workbook = new ExcelJS.Workbook();
  for (const page of buildNotaPrintPages(nota, simulate)) addNotaWorksheet(workbook, nota, page, signatory);
  return workbook;
}

/** Builds and offers the spreadsheet; true when the user saved it. Building failures throw. */
export async function exportNotaExcel(nota: Nota, fileName: string, simulate: boolean, signatory = NOTA_SIGNATORY_DEFAULT): Promise<boolean> {
  const workbook = await buildNotaWorkbook(nota, simulate, signatory);
  const bytes = await workbook.xlsx.writeBuffer();
  return saveExportedFile(bytes as unknown as ArrayBuffer, fileName, "xlsx");
}
