import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";
import type { LaporanReflasNota } from "@/lib/laporan-service";
import { numberOr0 } from "@/lib/numbers";
import { exportReport } from "./export-action";
import { drawRowsTable, footOnEveryPage, newReportPdf, pdfBytes } from "./pdf";
import { reportStatus } from "./status";

// The reflas-and-nota report as a workbook and as a PDF.

const compact = (day: string) => (day ? day.replaceAll("-", "") : "-");

export function reflasNotaFileName(from: string, to: string, ext: "xlsx" | "pdf"): string {
  return `Laporan-Reflas-Nota-${compact(from)}-${compact(to)}.${ext}`;
}

/** The Excel button: the workbook saved, and the report's own toast naming the file. */
export function exportReflasNotaExcel(r: LaporanReflasNota, from: string, to: string): Promise<boolean> {
  const name = reflasNotaFileName(from, to, "xlsx");
  return exportReport("xlsx", name, () => buildReflasNotaWorkbook(r, from, to), {
    title: "Laporan Excel berhasil diunduh",
    description: name,
  });
}

/** The PDF button. */
export function exportReflasNotaPdf(r: LaporanReflasNota, from: string, to: string): Promise<boolean> {
  return exportReport("pdf", reflasNotaFileName(from, to, "pdf"), () => buildReflasNotaPdf(r, from, to));
}

function summaryRows(r: LaporanReflasNota): [string, number, boolean][] {
  const s = r.summary;
  return [
    ["Total Reflas", numberOr0(s.totalReflas), false],
    ["Total Nota", numberOr0(s.totalNota), false],
    ["Total Netto (kg)", numberOr0(s.totalNetto), false],
    ["Total Nilai Reflas", numberOr0(s.totalNilaiReflas), true],
    ["Total Harus Bayar (Nota)", numberOr0(s.totalNilaiNota), true],
    ["Total Terbayar", numberOr0(s.totalPembayaran), true],
    ["Sisa Belum Bayar", numberOr0(s.totalSisaBelumBayar), true],
  ];
}

const widths = (ws: { columns: unknown }, list: number[]) => {
  ws.columns = list.map((width) => ({ width }));
};

export async function buildReflasNotaWorkbook(r: LaporanReflasNota, from: string, to: string): Promise<Uint8Array> {
  const { default: ExcelJS } = await import("exceljs");
  const wb = new ExcelJS.Workbook();
  const bold = { bold: true };

  const ringkasan = wb.addWorksheet("Ringkasan");
  widths(ringkasan, [24, 28]);
  ringkasan.addRow(["LAPORAN NOTA & REFLAS"]).font = { bold: true, size: 14 };
  ringkasan.addRow(["Periode", `${formatDate(from)} - ${formatDate(to)}`]);
  ringkasan.addRow([]);
  ringkasan.addRow(["RINGKASAN"]).font = bold;
  for (const [label, value, money] of summaryRows(r)) {
    const row = ringkasan.addRow([label, value]);
    if (money) row.getCell(2).numFmt = "#,##0";
  }

  const reflas = wb.addWorksheet("Detail Reflas");
  widths(reflas, [14, 12, 22, 18, 10, 14, 12]);
  reflas.addRow(["No Reflas", "Tanggal", "Mill", "Relasi", "Netto (kg)", "Nilai Reflas", "Status"]).font = bold;
  for (const x of r.detail.reflas)
    reflas.addRow([
      x.noReflas ?? "",
      formatCalendarDay(x.tanggalReflas),
      x.millNama ?? "",
      x.supplierNama ?? "",
      Math.round(numberOr0(x.netto)),
      numberOr0(x.nilaiReflas),
      reportStatus(x.status).label,
    ]);

  const notas = wb.addWorksheet("Detail Nota");
  widths(notas, [14, 12, 18, 12, 10, 12, 10, 14, 12]);
  notas.addRow(["No Nota", "Tanggal", "Relasi", "Nilai Reflas", "Potongan", "Harus Bayar", "Terbayar", "Sisa Belum Bayar", "Status"]).font =
    bold;
  for (const n of r.detail.notas)
    notas.addRow([
      n.noNota ?? "",
      formatCalendarDay(n.tanggalNota),
      n.supplier?.nama ?? "",
      numberOr0(n.totalNilaiReflas),
      numberOr0(n.totalPotongan),
      numberOr0(n.totalHarusBayar),
      numberOr0(n.totalTerbayar),
      numberOr0(n.sisaBelumBayar),
      reportStatus(n.status).label,
    ]);

  return new Uint8Array(await wb.xlsx.writeBuffer());
}

const BLUE: [number, number, number] = [41, 98, 255];

export async function buildReflasNotaPdf(r: LaporanReflasNota, from: string, to: string, now: Date = new Date()): Promise<Uint8Array> {
  const { doc, table } = await newReportPdf();
  const margin = 15;
  const width = doc.internal.pageSize.getWidth();
  const head = { fillColor: BLUE, textColor: 255, fontStyle: "bold" as const };

  doc.setFont("helvetica", "bold");
  doc.setFontSize(18);
  doc.text("LAPORAN NOTA & REFLAS", width / 2, 20, { align: "center" });
  doc.setFont("helvetica", "normal");
  doc.setFontSize(10);
  doc.setTextColor(110);
  doc.text(`Periode: ${formatDate(from)} – ${formatDate(to)}`, width / 2, 27, { align: "center" });
  doc.setTextColor(0);
  doc.line(margin, 31, width - margin, 31);

  doc.setFont("helvetica", "bold");
  doc.setFontSize(11);
  doc.text("RINGKASAN", margin, 39);
  let y = table({
    startY: 42,
    margin: { left: margin, right: margin, bottom: 18 },
    theme: "grid",
    head: [["Item", "Nilai"]],
    body: summaryRows(r).map(([label, v, money]) => [label, money ? formatCurrency(v) : v.toLocaleString("id-ID")]),
    headStyles: head,
    styles: { fontSize: 9 },
  });

  if (r.detail.reflas.length > 0) {
    doc.setFont("helvetica", "bold");
    doc.setFontSize(11);
    doc.text("DETAIL REFLAS", margin, y + 10);
    y = drawRowsTable(doc, {
      startY: y + 13,
      margin,
      fontSize: 8,
      head: { fill: BLUE },
      columns: [
        { header: "No Reflas", weight: 1.3, whole: true },
        { header: "Tanggal", weight: 1.1 },
        { header: "Mill", weight: 1.6 },
        { header: "Relasi", weight: 1.6 },
        { header: "Netto (kg)", weight: 1, align: "right" },
        { header: "Nilai", weight: 1.5, align: "right" },
        { header: "Status", weight: 1.1 },
      ],
      rows: r.detail.reflas.map((x) => [
        x.noReflas ?? "",
        formatCalendarDay(x.tanggalReflas),
        x.millNama ?? "",
        x.supplierNama ?? "",
        Math.round(numberOr0(x.netto)).toLocaleString("id-ID"),
        formatCurrency(numberOr0(x.nilaiReflas)),
        reportStatus(x.status).label,
      ]),
    });
  }
  if (r.detail.notas.length > 0) {
    if (y + 25 > doc.internal.pageSize.getHeight() - 18) {
      doc.addPage();
      y = 10;
    }
    doc.setFont("helvetica", "bold");
    doc.setFontSize(11);
    doc.text("DETAIL NOTA", margin, y + 10);
    drawRowsTable(doc, {
      startY: y + 13,
      margin,
      fontSize: 7,
      head: { fill: BLUE },
      columns: [
        { header: "No Nota", weight: 1.6, whole: true },
        { header: "Tanggal", weight: 1.1 },
        { header: "Relasi", weight: 1.5 },
        ...["Nilai Reflas", "Potongan", "Harus Bayar", "Terbayar", "Sisa"].map((h) => ({ header: h, weight: 1.4, align: "right" as const })),
        { header: "Status", weight: 1 },
      ],
      rows: r.detail.notas.map((n) => [
        n.noNota ?? "",
        formatCalendarDay(n.tanggalNota),
        n.supplier?.nama ?? "",
        formatCurrency(numberOr0(n.totalNilaiReflas)),
        formatCurrency(numberOr0(n.totalPotongan)),
        formatCurrency(numberOr0(n.totalHarusBayar)),
        formatCurrency(numberOr0(n.totalTerbayar)),
        formatCurrency(numberOr0(n.sisaBelumBayar)),
        reportStatus(n.status).label,
      ]),
    });
  }
  footOnEveryPage(doc, `Dicetak: ${formatDate(now, "dd MMM yyyy HH:mm")}`);
  return pdfBytes(doc);
}
