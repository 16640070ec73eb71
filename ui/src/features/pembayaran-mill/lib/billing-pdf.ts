// "UPDATE TAGIHAN PEMBAYARAN TBS": a company's unpaid reflas per mill with their PPN and PPh, the
// grand total and what has been paid. The hub prints each mill's own rates; the mill bill screen
// prints the report's rates in its headers ("PPN X 11%").
import type { jsPDF } from "jspdf";
import { formatCalendarDay, fromCalendarDay } from "@/lib/calendar-day";
import type { TagihanMillRincian, TagihanPerMill } from "@/lib/laporan-billing-types";
import { fileNamePart, num, percentPlain, rupiahNearest } from "./figures";
import { formatDate } from "@/lib/format";

export type BillingPdfVariant = "hub" | "tagihan-mill";

export interface BillingPdfOptions {
  variant: BillingPdfVariant;
  today?: Date;
  /** The hub's remainder under its own period and mill; without it, the detail's. */
  sisaTagihan?: number;
}

const MARGIN = 15;
const BLUE: [number, number, number] = [66, 139, 202];
const GREY: [number, number, number] = [80, 80, 80];
const STEEL: [number, number, number] = [70, 130, 180];

function monthYear(day: string | null | undefined): string | null {
  return fromCalendarDay(day) ? formatCalendarDay(day, "MMMM yyyy") : null;
}


function headers(ppn: string, pph: string): string[] {
  return ["NO", "NO REFLAS", "TANGGAL", "NILAI HASIL PRODUKSI (DPP)", ppn, pph, "JUMLAH TAGIHAN"];
}

function millHeading(m: TagihanPerMill, variant: BillingPdfVariant): string {
  const name = `${m.millKode ?? ""} ${m.millNama ?? ""}`.trim();
  if (variant === "tagihan-mill") return name;
  return `${name}  (PPN ${percentPlain(m.ppnPercent)}% · PPH ${percentPlain(m.pphPercent)}%${m.rateMixed ? " *campuran" : ""})`;
}

function millHeaders(m: TagihanPerMill, detail: TagihanMillRincian, variant: BillingPdfVariant): string[] {
  if (variant === "tagihan-mill")
    return headers(`PPN X ${percentPlain(detail.ppnPercent ?? 11)}%`, `PPH ${percentPlain(detail.pphPercent ?? 0.25)}%`);
  const star = m.rateMixed ? "*" : "";
  return headers(`PPN ${percentPlain(m.ppnPercent)}%${star}`, `PPH ${percentPlain(m.pphPercent)}%${star}`);
}

function lastY(doc: jsPDF): number {
  return (doc as unknown as { lastAutoTable?: { finalY?: number } }).lastAutoTable?.finalY ?? 0;
}

/** The PDF of one company's billing detail (the whole company, not the screen's filter). */
export async function buildBillingPdf(detail: TagihanMillRincian, o: BillingPdfOptions): Promise<Uint8Array> {
  const [{ jsPDF: Pdf }, { default: autoTable }] = await Promise.all([import("jspdf"), import("jspdf-autotable")]);
  const doc = new Pdf({ orientation: "portrait", unit: "mm", format: "a4" });
  const width = doc.internal.pageSize.getWidth();
  doc.setFont("helvetica", "bold");
  doc.setFontSize(14);
  doc.text("UPDATE TAGIHAN PEMBAYARAN TBS", width / 2, 15, { align: "center" });
  doc.setFont("helvetica", "normal");
  doc.setFontSize(10);
  doc.text(`CV. ORVI VARLO >> ${detail.ptNama ?? ""}`, width / 2, 22, { align: "center" });
  const from = monthYear(detail.periodeFrom);
  const to = monthYear(detail.periodeTo);
  doc.text(`PERIODE : ${from && to ? `${from} & ${to}` : "Semua Periode"}`, width / 2, 28, { align: "center" });

  let y = 38;
  const mills = detail.rincianPerMill ?? [];
  for (const m of mills) {
    doc.setFont("helvetica", "bold");
    doc.setFontSize(11);
    doc.text(millHeading(m, o.variant), MARGIN, y);
    const body = (m.items ?? []).map((it, i) => [
      String(i + 1),
      it.noReflas ?? "",
      formatCalendarDay(it.tanggal, "dd-MMM"),
      rupiahNearest(it.dpp),
      rupiahNearest(it.ppn),
      rupiahNearest(it.pph),
      rupiahNearest(it.totalTagihan),
    ]);
    body.push(["", "", "SUB TOTAL", rupiahNearest(m.subTotalDpp), rupiahNearest(m.subTotalPpn), rupiahNearest(m.subTotalPph), rupiahNearest(m.subTotalTagihan)]);
    autoTable(doc, {
      startY: y + 6,
      head: [millHeaders(m, detail, o.variant)],
      body,
      margin: { left: MARGIN, right: MARGIN },
      styles: { font: "helvetica", fontSize: 7 },
      headStyles: { fillColor: BLUE, textColor: 255, fontStyle: "bold" },
    });
    y = lastY(doc) + 8;
  }
  doc.setFont("helvetica", "normal");
  if (mills.length === 0) {
    doc.setFontSize(10);
    doc.text("Tidak ada data reflas untuk periode ini.", MARGIN, y);
    y += 15;
  } else {
    const grandHead =
      o.variant === "tagihan-mill"
        ? headers(`PPN X ${percentPlain(detail.ppnPercent ?? 11)}%`, `PPH ${percentPlain(detail.pphPercent ?? 0.25)}%`)
        : headers("PPN", "PPH");
    autoTable(doc, {
      startY: y,
      head: [grandHead],
      body: [
        [
          "",
          "",
          "GRAND TOTAL",
          rupiahNearest(detail.grandTotalDpp),
          rupiahNearest(detail.grandTotalPpn),
          rupiahNearest(detail.grandTotalPph),
          rupiahNearest(detail.grandTotalTagihan),
        ],
      ],
      margin: { left: MARGIN, right: MARGIN },
      styles: { font: "helvetica", fontSize: 8, fontStyle: "bold" },
      headStyles: { fillColor: GREY, textColor: 255 },
    });
    y = lastY(doc) + 10;
  }
  doc.setFont("helvetica", "bold");
  doc.setFontSize(10);
  doc.text("YANG SUDAH DIBAYAR", MARGIN, y);
  const history = detail.historyPembayaran ?? [];
  if (history.length > 0) {
    autoTable(doc, {
      startY: y + 6,
      head: [["Tanggal", "Sumber", "Jumlah", "Keterangan"]],
      body: history.map((h) => [formatCalendarDay(h.tanggal, "dd MMM yyyy"), h.sumber ?? "", rupiahNearest(h.jumlah), h.keterangan || "-"]),
      margin: { left: MARGIN, right: MARGIN },
      styles: { font: "helvetica", fontSize: 8 },
      headStyles: { fillColor: STEEL, textColor: 255, fontStyle: "bold" },
    });
    y = lastY(doc) + 6;
  } else {
    doc.setFont("helvetica", "normal");
    doc.setFontSize(9);
    doc.text("Belum ada pembayaran tercatat.", MARGIN, y + 6);
    y += 8 + 6;
  }
  doc.setFont("helvetica", "bold");
  doc.setFontSize(10);
  doc.text(`Total Dibayar: ${rupiahNearest(detail.totalDibayar)}`, MARGIN, y + 4);
  doc.text(`Sisa Tagihan: ${rupiahNearest(num(o.sisaTagihan ?? detail.sisaTagihan))}`, MARGIN, y + 10);

  if (y + 10 > 240) doc.addPage();
  const sign = 250;
  doc.setFont("helvetica", "normal");
  doc.setFontSize(9);
  doc.text("Diperiksa Oleh", MARGIN, sign);
  doc.text("Disetujui Oleh", width / 2 - 20, sign);
  doc.text("Dibuat Oleh", width - 45, sign);
  doc.text("ttd", MARGIN, sign + 15);
  doc.text("ttd", width / 2 - 20, sign + 15);
  doc.text("ttd", width - 45, sign + 15);
  doc.text(formatDate(o.today ?? new Date(), "dd MMMM yyyy"), width / 2, sign + 25, { align: "center" });
  doc.text("KETERANGAN", MARGIN, sign + 40);
  return new Uint8Array(doc.output("arraybuffer"));
}

export function billingPdfFileName(ptNama: string | undefined, today: Date = new Date()): string {
  return `Update-Tagihan-Pembayaran-TBS-${fileNamePart(ptNama)}-${formatDate(today, "yyyyMMdd")}.pdf`;
}
