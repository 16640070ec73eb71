import { format } from "date-fns";
import type { Workbook } from "exceljs";
import type { jsPDF } from "jspdf";
import { DATE_FORMAT_NUMERIC, formatCurrency, formatDate, formatNumber } from "@/lib/format";
import type { BeritaAcara } from "@/entities/berita-acara/api";

// The invoice of one BA to its mill as the preview prints and exports it: the sheet's texts, the
// two PDF documents and the Coretax spreadsheet. Every figure is the BA's own; the tax labels are
// fixed texts. "Today" is the user's local day everywhere.

export interface PreviewItem {
  id?: string;
  noReflas?: string | null;
  netto?: number | string | null;
  hargaKontrak?: number | null;
  dpp?: number | null;
}

export const LETTERHEAD = ["CV. ORVI VARLO", "PT. DELMARA", "SUPPLIER TBS KELAPA SAWIT"] as const;

const num = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function previewItems(ba: BeritaAcara): PreviewItem[] {
  return (Array.isArray(ba.items) ? ba.items : []).filter((i): i is PreviewItem => typeof i === "object" && i !== null);
}

export function invoiceNumber(ba: BeritaAcara): string {
  return ba.invoice?.noInvoice || ba.invoiceId || ba.id;
}

export function companyName(ba: BeritaAcara, fetched?: string | null): string {
  return ba.ptNama || fetched || "-";
}

export function millLine(ba: BeritaAcara): string {
  const kode = ba.mill?.kode ?? "";
  return ba.mill?.nama ? `${kode} - ${ba.mill.nama}` : kode;
}

/** "dd/MM/yyyy" of a stored day ("2025-04-01" is that calendar day, not a UTC instant). */
export function sheetDate(v: string | null | undefined): string {
  if (!v) return "-";
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(v);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : v;
}

export const today = (now = new Date()) => formatDate(now, DATE_FORMAT_NUMERIC);
const fileDay = (now = new Date()) => format(now, "yyyyMMdd");

export function periodLine(ba: BeritaAcara): string {
  return `${sheetDate(ba.periodeAwal)} - ${sheetDate(ba.periodeAkhir)}`;
}

export const invoicePdfName = (ba: BeritaAcara, now = new Date()) => `Invoice-${ba.mill?.kode || "BA"}-${fileDay(now)}.pdf`;
export const fakturPdfName = (ba: BeritaAcara, now = new Date()) => `Faktur-Pajak-${ba.mill?.kode || "BA"}-${fileDay(now)}.pdf`;
export const coretaxName = (ba: BeritaAcara) => `Faktur-Pajak-Coretax-${(ba.invoice?.noInvoice || ba.id).replace(/[^a-zA-Z0-9_-]/g, "_")}.xlsx`;

const money = (v: unknown) => (num(v) ? formatCurrency(v) : "-");

// ---- PDF ---------------------------------------------------------------------------------------

const LEFT = 10;
const BOTTOM = 287; // the last baseline a row may take on an A4 page
const DETAIL_WIDTHS = [12, 32, 28, 45, 43] as const;
const DETAIL_HEAD = ["No", "No Reflas", "Netto (kg)", "Harga Kontrak", "DPP (Rp)"] as const;

function letterhead(doc: jsPDF, title: string) {
  doc.setFont("times", "bold");
  doc.setFontSize(14);
  LETTERHEAD.forEach((line, i) => doc.text(line, LEFT, 10 + i * 7));
  doc.setFontSize(12);
  doc.text(title, LEFT, 31);
}

function detailRow(doc: jsPDF, y: number, cells: readonly string[], bold: boolean) {
  doc.setFont("times", bold ? "bold" : "normal");
  let x = LEFT;
  cells.forEach((cell, i) => {
    const w = DETAIL_WIDTHS[i] ?? 0;
    if (i < 2) doc.text(cell, x + 2, y);
    else doc.text(cell, x + w - 2, y, { align: "right" });
    x += w;
  });
}

// One block of the detail table: its frame, column lines and row lines from the header's baseline.
function detailFrame(doc: jsPDF, headY: number, rows: number) {
  const top = headY - 3.5;
  const width = DETAIL_WIDTHS.reduce((a, b) => a + b, 0);
  const height = (rows + 1) * 6;
  doc.rect(LEFT, top, width, height);
  let x = LEFT;
  for (const w of DETAIL_WIDTHS.slice(0, -1)) {
    x += w;
    doc.line(x, top, x, top + height);
  }
  for (let r = 1; r <= rows; r++) doc.line(LEFT, top + r * 6, LEFT + width, top + r * 6);
}

/** The invoice document: letterhead, header block, the detail table over as many pages as it needs, the totals and the signatures. */
export function buildInvoicePdf(Pdf: typeof jsPDF, ba: BeritaAcara, company: string, now = new Date()): jsPDF {
  const doc = new Pdf({ orientation: "portrait", unit: "mm", format: "a4" });
  letterhead(doc, "INVOICE & FAKTUR PAJAK");
  const header = [
    `No. Invoice  : ${invoiceNumber(ba)}`,
    `Tanggal     : ${today(now)}`,
    `PT          : ${company}`,
    `Mill        : ${millLine(ba)}`,
    `Periode     : ${periodLine(ba)}`,
  ];
  header.forEach((line, i) => doc.text(line, LEFT, 39 + i * 5));
  let y = 67;
  const items = previewItems(ba);
  if (items.length > 0) {
    doc.setFont("times", "bold");
    doc.setFontSize(12);
    doc.text("Rincian", LEFT, y);
    y += 6;
    doc.setFontSize(10);
    let headY = y;
    let inBlock = 0;
    detailRow(doc, headY, DETAIL_HEAD, true);
    items.forEach((item, i) => {
      let rowY = headY + (inBlock + 1) * 6;
      if (rowY > BOTTOM) {
        // The row would pass the bottom margin: this block closes, the table goes on overleaf.
        detailFrame(doc, headY, inBlock);
        doc.addPage();
        headY = 20;
        inBlock = 0;
        doc.setFontSize(10);
        detailRow(doc, headY, DETAIL_HEAD, true);
        rowY = headY + 6;
      }
      const netto = typeof item.netto === "number" ? formatNumber(item.netto) : String(item.netto ?? "");
      detailRow(doc, rowY, [String(i + 1), item.noReflas ?? "", netto, money(item.hargaKontrak), money(item.dpp)], false);
      inBlock += 1;
    });
    detailFrame(doc, headY, inBlock);
    y = headY + inBlock * 6 + 6 + 6;
  }
  // Totals (6 rows of 7 mm) and signatures (33 mm) stay together on one page.
  if (y + 4 + 6 * 7 + 33 > BOTTOM + 10) {
    doc.addPage();
    y = 20;
  }
  const totals: [string, string][] = [
    ["Total Netto", `${formatNumber(num(ba.totalNetto) ? ba.totalNetto : 0)} kg`],
    ["DPP", money(ba.dpp)],
    ["PPN (11%)", money(ba.ppn)],
    ["PPH (0,25%)", money(ba.pph)],
    ["Total Tagihan", money(ba.totalTagihan)],
  ];
  doc.setFontSize(12);
  const top = y - 4;
  doc.rect(LEFT, top, 190, 6 * 7);
  doc.line(LEFT + 120, top, LEFT + 120, top + 6 * 7);
  for (let r = 1; r < 6; r++) doc.line(LEFT, top + r * 7, LEFT + 190, top + r * 7);
  doc.setFont("times", "bold");
  doc.text("Keterangan", LEFT + 2, y);
  doc.text("Nilai (Rp)", LEFT + 188, y, { align: "right" });
  totals.forEach(([label, value], i) => {
    doc.setFont("times", label === "Total Tagihan" ? "bold" : "normal");
    const rowY = y + (i + 1) * 7;
    doc.text(label, LEFT + 2, rowY);
    doc.text(value, LEFT + 188, rowY, { align: "right" });
  });
  const signY = top + 6 * 7 + 6 + 15;
  const col = (doc.internal.pageSize.getWidth() - 2 * LEFT) / 3;
  doc.setFont("times", "normal");
  ["Hormat kami,", "Diterima oleh,", "Dibuat oleh,"].forEach((label, i) => {
    const cx = LEFT + col * i + col / 2;
    doc.text(label, cx, signY, { align: "center" });
    doc.text("____________________", cx, signY + 12, { align: "center" });
  });
  return doc;
}

/** The one-page tax-invoice summary. */
export function buildFakturPdf(Pdf: typeof jsPDF, ba: BeritaAcara, now = new Date()): jsPDF {
  const doc = new Pdf({ orientation: "portrait", unit: "mm", format: "a4" });
  letterhead(doc, "FAKTUR PAJAK");
  doc.setFont("times", "normal");
  doc.setFontSize(12);
  doc.text(`Ref Faktur : ${ba.invoiceId || ba.id}`, LEFT, 39);
  doc.text(`Tanggal   : ${today(now)}`, LEFT, 44);
  doc.text(`DPP       : ${money(ba.dpp)}`, LEFT, 52);
  doc.text(`PPN (11%) : ${money(ba.ppn)}`, LEFT, 58);
  doc.text(`Total     : ${money(ba.totalTagihan)}`, LEFT, 64);
  return doc;
}

// ---- Coretax spreadsheet -----------------------------------------------------------------------

const toNumber = (v: unknown) => {
  if (num(v)) return v;
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** The detail line's figures: DPP as stored, else netto × contract price; whole rupiah. */
export function coretaxRow(item: PreviewItem, i: number): [number, string, number, number, number] {
  const netto = toNumber(item.netto);
  const harga = num(item.hargaKontrak) ? item.hargaKontrak : 0;
  const dpp = Math.round(num(item.dpp) ? item.dpp : netto * harga);
  return [i + 1, item.noReflas ?? "", netto, harga, dpp];
}

export function buildCoretaxWorkbook(WorkbookCtor: new () => Workbook, ba: BeritaAcara, company: string, now = new Date()): Workbook {
  const wb = new WorkbookCtor();
  const ws = wb.addWorksheet("Faktur Pajak Coretax", { views: [{ state: "frozen", ySplit: 1 }] });
  ws.addRow(["No. Invoice", ba.invoice?.noInvoice || ba.invoiceId || "-"]);
  ws.addRow(["Tanggal", today(now)]);
  ws.addRow(["PT", company]);
  ws.addRow(["Mill", ba.mill?.kode && ba.mill?.nama ? `${ba.mill.kode} - ${ba.mill.nama}` : "-"]);
  ws.addRow(["Periode", periodLine(ba)]);
  ws.addRow([]);
  const head = ws.addRow(["No", "No Reflas", "Netto (kg)", "Harga Kontrak (Rp)", "DPP (Rp)"]);
  const thin = { style: "thin" as const };
  head.eachCell((cell) => {
    cell.font = { bold: true };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE0E0E0" } };
    cell.border = { top: thin, left: thin, bottom: thin, right: thin };
  });
  previewItems(ba).forEach((item, i) => ws.addRow(coretaxRow(item, i)));
  ws.addRow([]);
  ws.addRow(["Total Netto (kg)", formatNumber(num(ba.totalNetto) ? ba.totalNetto : 0)]);
  ws.addRow(["DPP (Rp)", formatCurrency(num(ba.dpp) ? ba.dpp : 0)]);
  ws.addRow(["PPN 11% (Rp)", money(ba.ppn)]);
  ws.addRow(["PPH 0,25% (Rp)", money(ba.pph)]);
  ws.addRow(["Total Tagihan (Rp)", money(ba.totalTagihan)]);
  [6, 14, 12, 18, 16].forEach((w, i) => {
    ws.getColumn(i + 1).width = w;
  });
  return wb;
}
