import type { Workbook } from "exceljs";
import type { jsPDF } from "jspdf";
import { formatDate } from "@/lib/format";
import { newReportPdf } from "./pdf";
import {
  PRODUKSI_HEADERS,
  PRODUKSI_TITLE,
  periodeText,
  produksiCells,
  produksiTotalCells,
  type LaporanProduksi,
} from "./produksi-rules";

// The production report's workbook and PDF. Both take the report as answered and the name the
// heading shows (the mill's code, else the company's).

const THIN = { style: "thin" } as const;
const BORDER = { top: THIN, left: THIN, bottom: THIN, right: THIN };
const LAST_COLUMN = "R"; // 18 columns
const WIDTHS = [5, 14, 9, 14, 18, 10, 8, 10, 10, 11, 13, 13, 12, 11, 13, 9, 10, 9];

export async function buildProduksiWorkbook(report: LaporanProduksi, heading: string): Promise<Workbook> {
  const { default: ExcelJS } = await import("exceljs");
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Produksi");
  ws.columns = WIDTHS.map((width) => ({ width }));
  const titled = (text: string, size: number, bold = false) => {
    const row = ws.addRow([text]);
    ws.mergeCells(`A${row.number}:${LAST_COLUMN}${row.number}`);
    row.getCell(1).font = { bold, size };
    row.getCell(1).alignment = { horizontal: "center" };
  };
  titled(PRODUKSI_TITLE, 14, true);
  titled(heading, 11);
  titled(`Periode: ${periodeText(report)}`, 10);
  ws.addRow([]);

  const header = ws.addRow([...PRODUKSI_HEADERS]);
  header.eachCell((cell) => {
    cell.font = { bold: true, size: 10 };
    cell.alignment = { horizontal: "center", vertical: "middle", wrapText: true };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE0E0E0" } };
    cell.border = BORDER;
  });
  const bordered = (cells: string[], bold: boolean) => {
    const row = ws.addRow(cells);
    for (let c = 1; c <= PRODUKSI_HEADERS.length; c++) {
      const cell = row.getCell(c);
      cell.border = BORDER;
      if (bold) cell.font = { bold: true };
    }
  };
  for (const r of Array.isArray(report.rows) ? report.rows : []) bordered(produksiCells(r), false);
  bordered(produksiTotalCells(report), true);
  return wb;
}

export interface ProduksiApproval {
  approvedByNama?: string | null;
  approvedAt?: string | null;
  catatan?: string | null;
}

export async function buildProduksiPdf(
  report: LaporanProduksi,
  heading: string,
  approval: ProduksiApproval | null,
): Promise<jsPDF> {
  const { doc, table } = await newReportPdf();
  const margin = 10;
  const centre = doc.internal.pageSize.getWidth() / 2;
  doc.setFont("helvetica", "bold");
  doc.setFontSize(12);
  doc.text(PRODUKSI_TITLE, centre, 14, { align: "center" });
  doc.setFont("helvetica", "normal");
  doc.setFontSize(9);
  doc.text(heading, centre, 19, { align: "center" });
  doc.text(`Periode: ${periodeText(report)}`, centre, 24, { align: "center" });

  const rows = Array.isArray(report.rows) ? report.rows : [];
  let y = 30;
  if (rows.length === 0) {
    doc.setFontSize(10);
    doc.text("Tidak ada data reflas untuk periode ini.", margin, y + 4);
    y += 10;
  } else {
    // The table repeats its header on every page it runs over.
    y = table({
      startY: y,
      margin: { left: margin, right: margin },
      head: [PRODUKSI_HEADERS.slice(0, 15)],
      body: rows.map((r) => produksiCells(r).slice(0, 15)),
      showHead: "everyPage",
      styles: { font: "helvetica", fontSize: 6, cellPadding: 0.8 },
      headStyles: { fillColor: [66, 139, 202], textColor: [255, 255, 255], fontStyle: "bold" },
    });
    y = table({
      startY: y + 2,
      margin: { left: margin, right: margin },
      body: [produksiTotalCells(report)],
      styles: { font: "helvetica", fontSize: 7, fontStyle: "bold", cellPadding: 0.8 },
    });
  }

  if (approval) {
    y += 16;
    if (y > doc.internal.pageSize.getHeight() - 30) {
      doc.addPage();
      y = 20;
    }
    doc.setFont("helvetica", "normal");
    doc.setFontSize(9);
    doc.text("Disetujui oleh:", margin, y);
    doc.setFont("helvetica", "bold");
    const nama = typeof approval.approvedByNama === "string" && approval.approvedByNama.trim() !== "" ? approval.approvedByNama : "-";
    doc.text(nama, margin, y + 5);
    doc.setFont("helvetica", "normal");
    doc.text(`Pada ${formatDate(approval.approvedAt ?? null, "dd MMM yyyy HH:mm")}`, margin, y + 10);
    if (typeof approval.catatan === "string" && approval.catatan.trim() !== "")
      doc.text(`Catatan: ${approval.catatan}`, margin, y + 15);
  }
  return doc;
}
