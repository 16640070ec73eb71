import { formatCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";
import type { LaporanKredit, LaporanLaba } from "@/lib/laporan-service";
import { numberOr0 } from "@/lib/numbers";
import { footOnLastPage, newReportPdf, pdfBytes } from "./pdf";

// The profit and credit reports as a workbook and as a PDF.

// An empty day is written "-".
const compactDay = (day: string) => formatDate(day, "yyyyMMdd");

export function labaFileName(r: LaporanLaba, ext: "xlsx" | "pdf"): string {
  return `Laporan-Laba-${compactDay(r.periode.dari)}-${compactDay(r.periode.sampai)}.${ext}`;
}

export function kreditFileName(ext: "xlsx" | "pdf", now: Date = new Date()): string {
  return `Laporan-Kredit-Supplier-${toCalendarDay(now).replaceAll("-", "")}.${ext}`;
}

const periodeText = (r: LaporanLaba) => `${formatDate(r.periode.dari)} - ${formatDate(r.periode.sampai)}`;
const millName = (m: { millKode: string | null; millNama: string | null }) => `${m.millKode ?? "-"} - ${m.millNama ?? "-"}`;
const HEAD_BLUE: [number, number, number] = [66, 139, 202];
const kg = (v: unknown) => Math.round(numberOr0(v)).toLocaleString("id-ID");

export async function buildLabaWorkbook(r: LaporanLaba): Promise<Uint8Array> {
  const { default: ExcelJS } = await import("exceljs");
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Laporan");
  ws.columns = [{ width: 32 }, { width: 18 }, { width: 16 }, { width: 16 }, { width: 16 }, { width: 20 }];
  ws.addRow(["LAPORAN LABA PER MILL"]).font = { bold: true, size: 14 };
  ws.addRow(["Periode", periodeText(r)]);
  ws.addRow([]);
  const grand = ws.addRow(["GRAND TOTAL LABA", numberOr0(r.grandTotalLaba)]);
  grand.font = { bold: true };
  grand.getCell(2).numFmt = "#,##0";
  ws.addRow([]);
  ws.addRow(["DETAIL PER MILL"]).font = { bold: true };
  ws.addRow(["Mill", "Total Netto (kg)", "Harga Kontrak", "Harga Relasi", "Margin per kg", "Total Laba"]).font = { bold: true };
  for (const m of r.perMill)
    ws.addRow([
      millName(m),
      numberOr0(m.totalNetto),
      numberOr0(m.hargaKontrak),
      numberOr0(m.hargaSupplier),
      numberOr0(m.marginPerKg),
      numberOr0(m.totalLaba),
    ]);
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

export async function buildLabaPdf(r: LaporanLaba, now: Date = new Date()): Promise<Uint8Array> {
  const { doc, table } = await newReportPdf();
  const width = doc.internal.pageSize.getWidth();
  doc.setFont("helvetica", "bold");
  doc.setFontSize(16);
  doc.text("LAPORAN LABA PER MILL", width / 2, 20, { align: "center" });
  doc.setFont("helvetica", "normal");
  doc.setFontSize(10);
  doc.text(`Periode: ${periodeText(r)}`, width / 2, 27, { align: "center" });
  doc.setFont("helvetica", "bold");
  doc.setFontSize(12);
  doc.text("GRAND TOTAL LABA", 14, 40);
  doc.setFontSize(14);
  doc.text(formatCurrency(r.grandTotalLaba), 14, 48);
  if (r.perMill.length > 0) {
    doc.setFontSize(12);
    doc.text("DETAIL PER MILL", 14, 60);
    table({
      startY: 64,
      margin: { bottom: 18 },
      head: [["Mill", "Total Netto (kg)", "Harga Kontrak", "Harga Relasi", "Margin/kg", "Total Laba"]],
      body: r.perMill.map((m) => [millName(m), kg(m.totalNetto), formatCurrency(m.hargaKontrak), formatCurrency(m.hargaSupplier), formatCurrency(m.marginPerKg), formatCurrency(m.totalLaba)]),
      headStyles: { fillColor: HEAD_BLUE, textColor: 255, fontStyle: "bold" },
      styles: { fontSize: 8 },
    });
  }
  footOnLastPage(doc, `Dicetak pada: ${formatDate(now, "dd MMMM yyyy HH:mm")}`);
  return pdfBytes(doc);
}

export async function buildKreditWorkbook(r: LaporanKredit): Promise<Uint8Array> {
  const { default: ExcelJS } = await import("exceljs");
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Laporan");
  ws.columns = [{ width: 26 }, { width: 16 }, { width: 16 }, { width: 16 }, { width: 16 }, { width: 16 }, { width: 10 }];
  ws.addRow(["LAPORAN KREDIT SUPPLIER"]).font = { bold: true, size: 14 };
  ws.addRow([]);
  const grand = ws.addRow(["GRAND TOTAL PIUTANG", numberOr0(r.grandTotalPiutang)]);
  grand.font = { bold: true };
  grand.getCell(2).numFmt = "#,##0";
  ws.addRow([]);
  ws.addRow(["DETAIL PER SUPPLIER"]).font = { bold: true };
  ws.addRow(["Relasi", "Tanggal Kredit", "Jenis Kredit", "Nilai Awal", "Terpotong", "Sisa", "Status"]).font = { bold: true };
  for (const s of r.perSupplier) {
    const nama = s.supplierNama ?? "-";
    if (s.kredits.length === 0) ws.addRow([nama]);
    for (const k of s.kredits)
      ws.addRow([
        nama,
        formatCalendarDay(k.tanggalKredit),
        k.jenisKredit ?? "",
        numberOr0(k.nilaiAwal),
        numberOr0(k.totalTerpotong),
        numberOr0(k.sisa),
        k.status ?? "",
      ]);
    ws.addRow(["", "", "TOTAL", numberOr0(s.totalNilaiAwal), numberOr0(s.totalTerpotong), numberOr0(s.sisaHutang)]).font = { bold: true };
    ws.addRow([]);
  }
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

export async function buildKreditPdf(r: LaporanKredit, now: Date = new Date()): Promise<Uint8Array> {
  const { doc, table } = await newReportPdf();
  const width = doc.internal.pageSize.getWidth();
  doc.setFont("helvetica", "bold");
  doc.setFontSize(16);
  doc.text("LAPORAN KREDIT SUPPLIER", width / 2, 20, { align: "center" });
  doc.setFontSize(12);
  doc.text("GRAND TOTAL PIUTANG", 14, 32);
  doc.setFontSize(14);
  doc.text(formatCurrency(r.grandTotalPiutang), 14, 40);
  let y = 52;
  for (const s of r.perSupplier) {
    // A block that would begin too low starts on a new page.
    if (y > 250) {
      doc.addPage();
      y = 20;
    }
    doc.setFont("helvetica", "bold");
    doc.setFontSize(12);
    doc.text(s.supplierNama ?? "-", 14, y);
    if (s.kredits.length === 0) {
      doc.setFont("helvetica", "italic");
      doc.setFontSize(9);
      doc.text("Tidak ada kredit", 14, y + 6);
      y += 11;
    } else {
      const end = table({
        startY: y + 3,
        margin: { bottom: 18 },
        head: [["Tanggal", "Jenis", "Nilai Awal", "Terpotong", "Sisa", "Status"]],
        body: s.kredits.map((k) => [
          formatCalendarDay(k.tanggalKredit),
          k.jenisKredit ?? "",
          formatCurrency(k.nilaiAwal),
          formatCurrency(k.totalTerpotong),
          formatCurrency(k.sisa),
          k.status === "aktif" ? "Aktif" : "Lunas",
        ]),
        headStyles: { fillColor: HEAD_BLUE, textColor: 255, fontStyle: "bold" },
        styles: { fontSize: 8 },
      });
      doc.setFont("helvetica", "bold");
      doc.setFontSize(9);
      doc.text(`Total: Nilai Awal: ${formatCurrency(s.totalNilaiAwal)} | Terpotong: ${formatCurrency(s.totalTerpotong)} | Sisa: ${formatCurrency(s.sisaHutang)}`, 14, end + 6);
      y = end + 6;
    }
    y += 5 + 6;
  }
  footOnLastPage(doc, `Dicetak pada: ${formatDate(now, "dd MMMM yyyy HH:mm")}`);
  return pdfBytes(doc);
}
