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
  const doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });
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
