// "Cheklist-Pembayaran-{PT}-{tahun}.xlsx": the monthly settlement of a company's BA and the
// transfers of the year. Amounts are written as grouped texts, rounded up.
import type { Borders, Worksheet } from "exceljs";
import type { ChecklistMonth, LaporanChecklistPembayaran } from "@/lib/laporan-billing-types";
import { fileNamePart, num, rupiahUp } from "./figures";
import { formatCalendarDay } from "@/lib/calendar-day";

export const CHECKLIST_SHEET = "Checklist Pembayaran";
export const HISTORY_SHEET = "History Pembayaran";
// The sheet is eleven columns wide: the titles span them and the table rows are bordered over them.
const COLUMNS = 11;
const GREY_FILL = "FFE0E0E0";
const TOTAL_FILL = "FFADD8E6";
const THIN: Partial<Borders> = {
  top: { style: "thin" },
  left: { style: "thin" },
  bottom: { style: "thin" },
  right: { style: "thin" },
};

export const CHECKLIST_HEADERS = [
  "NO",
  "Periode",
  "DPP",
  "DPP BAYANGAN",
  "PPN X 11% (Rp)",
  "PPh 0,25%",
  "Jumlah DPP+PPN-PPH",
  "PENYESUAIAN/GABUNGAN",
  "Ceklis (Sudah/Total)",
  "Selisih SHP >< Rekening",
];

function ceklis(sudah: unknown, total: unknown): string {
  return num(total) > 0 ? `${num(sudah)}/${num(total)}` : "";
}

function merged(ws: Worksheet, text: string, font: Partial<import("exceljs").Font>, center = true) {
  const row = ws.addRow([text]);
  ws.mergeCells(row.number, 1, row.number, COLUMNS);
  row.getCell(1).font = font;
  if (center) row.getCell(1).alignment = { horizontal: "center" };
  return row;
}

function bordered(row: import("exceljs").Row) {
  for (let c = 1; c <= COLUMNS; c++) row.getCell(c).border = THIN;
}

function monthBlock(ws: Worksheet, m: ChecklistMonth, tahun: number) {
  merged(ws, `CEK LIST PEMBAYARAN TBS - ${(m.bulanNama ?? "").toUpperCase()} ${tahun}`, { bold: true });
  merged(
    ws,
    `Reflas sudah ceklis: ${num(m.totalCeklisSudah)} dari ${num(m.totalCeklisReflas)}. Total uang lihat sheet History Pembayaran.`,
    { italic: true, size: 9 },
    false,
  );
  const head = ws.addRow(CHECKLIST_HEADERS);
  head.eachCell((cell) => {
    cell.font = { bold: true, size: 9 };
    cell.alignment = { horizontal: "center", vertical: "middle", wrapText: true };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: GREY_FILL } };
  });
  bordered(head);
  for (const r of m.rows ?? []) {
    const row = ws.addRow([
      num(r.no),
      r.periode ?? "",
      rupiahUp(r.dpp),
      rupiahUp(r.dppBayangan),
      rupiahUp(r.ppn),
      rupiahUp(r.pph),
      rupiahUp(r.jumlah),
      num(r.penyesuaian) === 0 ? "" : rupiahUp(r.penyesuaian),
      ceklis(r.ceklisSudah, r.ceklisTotal),
      rupiahUp(r.selisih),
    ]);
    bordered(row);
  }
  const total = ws.addRow([
    "",
    "JUMLAH TOTAL",
    rupiahUp(m.totalDpp),
    rupiahUp(m.totalDppBayangan),
    rupiahUp(m.totalPpn),
    rupiahUp(m.totalPph),
    rupiahUp(m.totalJumlah),
    "",
    ceklis(m.totalCeklisSudah, m.totalCeklisReflas),
    rupiahUp(m.totalSelisih),
  ]);
  total.font = { bold: true };
  total.getCell(2).fill = { type: "pattern", pattern: "solid", fgColor: { argb: TOTAL_FILL } };
  bordered(total);
}

/** The workbook's bytes. */
export async function buildChecklistWorkbook(report: LaporanChecklistPembayaran): Promise<Uint8Array> {
  const { Workbook } = await import("exceljs");
  const wb = new Workbook();
  const tahun = num(report.tahun);
  const ws = wb.addWorksheet(CHECKLIST_SHEET);
  ws.columns = [6, 26, 16, 16, 16, 14, 18, 18, 14, 18, 14].map((width) => ({ width }));
  merged(ws, "CHEKLIST PEMBAYARAN TBS", { bold: true, size: 14 });
  merged(ws, `${report.ptNama ?? ""} TAHUN ${tahun}`, { size: 11 });
  ws.addRow([]);
  for (const m of report.months ?? []) monthBlock(ws, m, tahun);

  const hs = wb.addWorksheet(HISTORY_SHEET);
  hs.columns = [{ width: 6 }, { width: 16 }, { width: 18 }];
  hs.addRow(["HISTORY PEMBAYARAN (Pembayaran Mill Tanpa BA)"]).getCell(1).font = { bold: true, size: 12 };
  hs.addRow([`${report.ptNama ?? ""} — Tahun ${tahun}`]);
  hs.addRow([]);
  const head = hs.addRow(["NO", "Tanggal", "Jumlah (Rp)"]);
  head.eachCell((cell) => {
    cell.font = { bold: true };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: GREY_FILL } };
  });
  (report.historyPembayaran ?? []).forEach((h, i) => {
    hs.addRow([i + 1, formatCalendarDay(h.tanggal, "dd-MMM-yyyy"), rupiahUp(h.jumlah)]);
  });
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

export function checklistFileName(ptNama: string | undefined, tahun: number): string {
  return `Cheklist-Pembayaran-${fileNamePart(ptNama)}-${tahun}.xlsx`;
}
