import type { jsPDF } from "jspdf";
import type { UserOptions } from "jspdf-autotable";

// The report PDFs' common steps: an A4 portrait document, tables that remember where they
// ended, and the footer line.

export interface ReportPdf {
  doc: jsPDF;
  table: (options: UserOptions) => number;
}

export async function newReportPdf(): Promise<ReportPdf> {
  const [{ jsPDF }, { autoTable }] = await Promise.all([import("jspdf"), import("jspdf-autotable")]);
  const doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4", compress: true });
  return {
    doc,
    table(options) {
      autoTable(doc, options);
      return (doc as unknown as { lastAutoTable?: { finalY?: number } }).lastAutoTable?.finalY ?? 20;
    },
  };
}

/** `text` centred at the foot of every page, with "  ·  Halaman i/n" when there are several. */
export function footOnEveryPage(doc: jsPDF, text: string): void {
  const pages = doc.getNumberOfPages();
  const width = doc.internal.pageSize.getWidth();
  const height = doc.internal.pageSize.getHeight();
  for (let i = 1; i <= pages; i++) {
    doc.setPage(i);
    doc.setFont("helvetica", "italic");
    doc.setFontSize(8);
    doc.setTextColor(100);
    doc.text(pages > 1 ? `${text}  ·  Halaman ${i}/${pages}` : text, width / 2, height - 8, { align: "center" });
  }
  doc.setTextColor(0);
}

/** `text` centred at the foot of the last page only. */
export function footOnLastPage(doc: jsPDF, text: string): void {
  doc.setPage(doc.getNumberOfPages());
  doc.setFont("helvetica", "italic");
  doc.setFontSize(8);
  doc.text(text, doc.internal.pageSize.getWidth() / 2, doc.internal.pageSize.getHeight() - 8, { align: "center" });
}

export const pdfBytes = (doc: jsPDF): Uint8Array => new Uint8Array(doc.output("arraybuffer"));

export interface PdfColumn {
  header: string;
  /** The column's share of the table's width. */
  weight: number;
  align?: "left" | "right";
  /** An identifier: never cut, its type made smaller instead when it does not fit. */
  whole?: boolean;
}

export interface PdfRowsTable {
  startY: number;
  columns: readonly PdfColumn[];
  rows: readonly (readonly string[])[];
  fontSize: number;
  head: { fill: [number, number, number] };
  margin?: number;
  /** Space kept free at the foot of each page (the footer's line). */
  bottom?: number;
}

const PT = 0.3528; // mm per point

/**
 * A long table of one-line rows: the header on every page, alternate rows shaded, a text too long
 * for its cell cut with "…". Drawn directly, as the general table plug-in needs seconds for the
 * thousands of rows a month's report holds. Answers where the table ended.
 */
export function drawRowsTable(doc: jsPDF, t: PdfRowsTable): number {
  const margin = t.margin ?? 15;
  const width = doc.internal.pageSize.getWidth() - 2 * margin;
  const limit = doc.internal.pageSize.getHeight() - (t.bottom ?? 18);
  const total = t.columns.reduce((s, c) => s + c.weight, 0);
  const widths = t.columns.map((c) => (c.weight / total) * width);
  const rowH = t.fontSize * PT * 1.9;
  const pad = 1.2;
  const k = doc.internal.scaleFactor;
  // A cell's text and type size: a long text is cut with "…", an identifier keeps every
  // character (two numbers that differ at the end must not print alike) in smaller type.
  const fit = (text: string, w: number, whole: boolean): [string, number] => {
    const room = (w - 2 * pad) * k;
    const unit = (s: string) => doc.getStringUnitWidth(s) * t.fontSize;
    if (unit(text) <= room) return [text, t.fontSize];
    if (whole) return [text, (t.fontSize * room) / unit(text)];
    let cut = text;
    while (cut.length > 1 && unit(`${cut}…`) > room) cut = cut.slice(0, -1);
    return [`${cut}…`, t.fontSize];
  };
  const line = (cells: readonly string[], y: number, bold: boolean) => {
    doc.setFont("helvetica", bold ? "bold" : "normal");
    let x = margin;
    cells.forEach((c, i) => {
      const w = widths[i] ?? 0;
      const [text, size] = fit(c, w, !bold && t.columns[i]?.whole === true);
      const baseline = y + rowH / 2 + t.fontSize * PT * 0.35;
      doc.setFontSize(size);
      if (t.columns[i]?.align === "right") doc.text(text, x + w - pad, baseline, { align: "right" });
      else doc.text(text, x + pad, baseline);
      if (size !== t.fontSize) doc.setFontSize(t.fontSize);
      x += w;
    });
  };
  const header = (y: number) => {
    doc.setFillColor(...t.head.fill);
    doc.rect(margin, y, width, rowH, "F");
    doc.setTextColor(255);
    line(
      t.columns.map((c) => c.header),
      y,
      true,
    );
    doc.setTextColor(0);
    return y + rowH;
  };
  doc.setFontSize(t.fontSize);
  let y = header(t.startY);
  t.rows.forEach((row, i) => {
    if (y + rowH > limit) {
      doc.addPage();
      doc.setFontSize(t.fontSize);
      y = header(20);
    }
    if (i % 2 === 1) {
      doc.setFillColor(245, 247, 250);
      doc.rect(margin, y, width, rowH, "F");
    }
    line(row, y, false);
    y += rowH;
  });
  return y;
}
