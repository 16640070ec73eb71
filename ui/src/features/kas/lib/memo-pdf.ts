import type { jsPDF } from "jspdf";
import type { CellHookData, RowInput, UserOptions } from "jspdf-autotable";
import { formatDate } from "@/lib/format";
import { cellText, DASH, debiturPrinted, formatLaporanAmount, laporanFigures, memoDate, type LaporanFigures } from "./laporan-harian";

// The daily report's memo: an A4 page in millimetres, Helvetica, laid out line by line with
// a table per section. jspdf is loaded only when a memo is made, so the sign-in bundle does
// not carry it.

export interface MemoApproval {
  approvedByNama?: string | null;
  approvedAt?: string | null;
  catatan?: string | null;
}

export interface MemoInput {
  /** The report's day, "yyyy-MM-dd". */
  tanggal: string;
  /** The debtor names as the page prints them. */
  debitur: string;
  /** The owner's check mark, printed at the foot; none leaves the foot empty. */
  approval: MemoApproval | null;
}

export const memoFileName = (tanggal: string) => `Memo-Laporan-Harian-${tanggal.replaceAll("-", "")}.pdf`;

const PAGE_BOTTOM = 287; // A4 is 297 mm high; tables stop 10 mm above its edge
const NEW_PAGE_Y = 15;
const MIN_BELOW_HEADING = 20;
// Helvetica (WinAnsi) has no check mark; ZapfDingbats draws one for its character "3".
const CHECK = "✓";
const ZAPF_CHECK = "3";

const TABLE_STYLE: UserOptions = {
  theme: "plain",
  margin: { left: 15, right: 15 },
  styles: {
    font: "helvetica",
    fontSize: 8,
    textColor: 0,
    cellPadding: { top: 0.9, bottom: 0.9, left: 1.5, right: 1.5 },
    lineWidth: { top: 0, right: 0, bottom: 0.1, left: 0 },
    lineColor: [205, 205, 205],
    valign: "middle",
  },
  headStyles: {
    fillColor: [70, 70, 70],
    textColor: 255,
    fontStyle: "bold",
    cellPadding: { top: 1.4, bottom: 1.4, left: 1.5, right: 1.5 },
    lineWidth: 0,
  },
  didParseCell: (data: CellHookData) => {
    if (data.section === "body" && data.cell.raw === CHECK) {
      data.cell.text = [ZAPF_CHECK];
      data.cell.styles.font = "zapfdingbats";
      data.cell.styles.fontStyle = "normal";
    }
  },
};

interface Section {
  heading: string;
  head: string[];
  body: RowInput[];
}

const bukti = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? CHECK : DASH);
const amt = formatLaporanAmount;
const blankRows = (from: number, count: number, width: number): string[][] =>
  Array.from({ length: count }, (_, i) => [String(from + i), ...Array<string>(width - 1).fill("")]);
const dashes = (width: number) => [Array<string>(width).fill(DASH)];

function sections(f: LaporanFigures): { before: Section[]; after: Section[] } {
  const masuk: Section = {
    heading: "DANA MASUK",
    head: ["TANGGAL", "ASAL DANA", "JUMLAH", "KETERANGAN"],
    body: [
      ...(f.danaMasuk.length === 0
        ? dashes(4)
        : f.danaMasuk.map((r) => [memoDate(r.tanggal), cellText(r.asalDana), amt(r.jumlah), cellText(r.keterangan)])),
      ["", "JUMLAH MASUK", amt(f.jumlahMasuk), ""],
    ],
  };
  const modal: Section = {
    heading: "DANA KELUAR UNTUK MODAL",
    head: ["NO", "RELASI", "JUMLAH DIBAYAR", "TGL", "TTD", "KETERANGAN"],
    body: [
      ...f.danaKeluarModal.map((r, i) => [String(i + 1), cellText(r.relasi), amt(r.jumlahDibayar), memoDate(r.tgl), "", cellText(r.keterangan)]),
      ...blankRows(f.danaKeluarModal.length + 1, 3, 6),
      ["", "TOTAL BAYAR REFLAS", amt(f.totalModal), "", "", ""],
    ],
  };
  const tunai: Section = {
    heading: "DANA KELUAR UNTUK BAYAR REFLAS (TUNAI)",
    head: ["NO", "RELASI", "JUMLAH DIBAYAR", "KETERANGAN"],
    body: [
      ...f.danaKeluarReflasTunai.map((r, i) => [String(i + 1), cellText(r.relasi), amt(r.jumlahDibayar), cellText(r.keterangan)]),
      ...blankRows(f.danaKeluarReflasTunai.length + 1, 2, 4),
      ["", "", "TOTAL BAYAR REFLAS", amt(f.totalTunai)],
    ],
  };
  const operasional: Section = {
    heading: "PENGELUARAN OPERASIONAL",
    head: ["NO", "KAS", "JUMLAH", "KETERANGAN", "BUKTI"],
    body: [
      ...(f.pengeluaranOperasional.length === 0
        ? dashes(5)
        : f.pengeluaranOperasional.map((r, i) => [String(i + 1), cellText(r.kategoriNama), amt(r.jumlah), cellText(r.keterangan), bukti(r.buktiFile)])),
      ["", "TOTAL PENGELUARAN OPERASIONAL", amt(f.totalOperasional), "", ""],
    ],
  };
  const transfer: Section = {
    heading: "DANA KELUAR UNTUK BAYAR REFLAS (TRANSFER)",
    head: ["RELASI", "NAMA REKENING", "JUMLAH", "JENIS TRANSFER", "TANGGAL NOTA", "KETERANGAN", "BUKTI"],
    body: [
      ...(f.transferKeluarReflas.length === 0
        ? dashes(7)
        : f.transferKeluarReflas.map((t) => [
            cellText(t.relasi),
            cellText(t.namaRekening),
            amt(t.jumlah),
            cellText(t.jenisTransfer),
            memoDate(t.tanggalNota),
            cellText(t.keterangan),
            bukti(t.buktiFile),
          ])),
      ["JUMLAH TOTAL", "", amt(f.totalTransfer), "", "", "", ""],
    ],
  };
  const nonTbs: Section[] =
    f.transferNonTbs.length === 0
      ? []
      : [
          {
            heading: "TRANSFER INTERNAL (NON-TBS)",
            head: ["RELASI", "NAMA REKENING", "JUMLAH", "JENIS TRANSFER", "TANGGAL", "KETERANGAN", "BUKTI"],
            body: [
              ...f.transferNonTbs.map((t) => [
                cellText(t.relasi),
                cellText(t.namaRekening),
                amt(t.jumlah),
                cellText(t.jenisTransfer),
                memoDate(t.tanggal),
                cellText(t.keterangan),
                bukti(t.buktiFile),
              ]),
              ["JUMLAH TOTAL", "", amt(f.totalNonTbs), "", "", "", ""],
            ],
          },
        ];
  return { before: [masuk, modal, tunai, operasional], after: [transfer, ...nonTbs] };
}

type AutoTable = (doc: jsPDF, options: UserOptions) => void;
type WithLastTable = jsPDF & { lastAutoTable?: { finalY?: number } };

/** y, or the top of a new page when less than `room` millimetres are left below y. */
function roomFor(doc: jsPDF, y: number, room: number): number {
  if (PAGE_BOTTOM - y >= room) return y;
  doc.addPage();
  return NEW_PAGE_Y;
}

function heading(doc: jsPDF, text: string, y: number) {
  doc.setFont("helvetica", "bold");
  doc.setFontSize(11);
  doc.text(text, 15, y);
}

function drawSection(doc: WithLastTable, autoTable: AutoTable, s: Section, y: number): number {
  const top = roomFor(doc, y, MIN_BELOW_HEADING);
  heading(doc, s.heading, top);
  autoTable(doc, { ...TABLE_STYLE, startY: top + 6, head: [s.head], body: s.body });
  return (doc.lastAutoTable?.finalY ?? top + 6) + 6;
}

// The three cash lines stay together with their heading.
function drawSummary(doc: jsPDF, f: LaporanFigures, y: number): number {
  const top = roomFor(doc, y, 6 + 12 + MIN_BELOW_HEADING / 2);
  heading(doc, "Realisasi & Uang Yang Ada", top);
  doc.setFont("helvetica", "normal");
  doc.setFontSize(10);
  const lines: [string, number][] = [
    ["SALDO KAS (Sistem)", f.saldoKas],
    ["JUMLAH UANG YANG ADA", f.uangYangAda],
    ["SELISIH KAS UTAMA", f.selisihKasUtama],
  ];
  let line = top + 6;
  lines.forEach(([label, value], i) => {
    line = top + 6 + i * 6;
    doc.text(label, 15, line);
    doc.text(amt(value), 80, line);
  });
  return line + 10;
}

function drawApproval(doc: jsPDF, approval: MemoApproval, lastTableEnd: number) {
  const y = roomFor(doc, lastTableEnd + 16, approval.catatan ? 20 : 14);
  doc.setFont("helvetica", "normal");
  doc.setFontSize(9);
  doc.text("Disetujui oleh:", 14, y);
  doc.setFont("helvetica", "bold");
  doc.text(approval.approvedByNama || "-", 14, y + 6);
  doc.setFont("helvetica", "normal");
  doc.setFontSize(8);
  doc.text(`Pada ${formatDate(approval.approvedAt ?? null, "dd MMM yyyy HH:mm")}`, 14, y + 11);
  if (approval.catatan) doc.text(`Catatan: ${approval.catatan}`, 14, y + 16);
}

/** The memo's bytes for a loaded report. */
export async function buildMemoPdf(report: unknown, input: MemoInput): Promise<Uint8Array> {
  const [{ jsPDF: JsPdf }, { autoTable }] = await Promise.all([import("jspdf"), import("jspdf-autotable")]);
  const doc: WithLastTable = new JsPdf({ orientation: "portrait", unit: "mm", format: "a4" });
  // The table plug-in asks for the font list at every cell, and jsPDF builds it anew each time;
  // no font is added while the memo is drawn, so one copy serves them all.
  const fonts = doc.getFontList();
  doc.getFontList = () => fonts;
  const f = laporanFigures(report);

  doc.setFont("helvetica", "bold");
  doc.setFontSize(11);
  doc.text("LAPORAN HARIAN TRANSAKSI PENYERTAAN MODAL REFLAS DAN PERON", 105, 12, { align: "center" });
  doc.setFont("helvetica", "normal");
  doc.setFontSize(8);
  doc.setTextColor(255, 0, 0);
  doc.text("RUMUS PATENT BOSS 21-11-2023", 200, 17, { align: "right" });
  doc.setTextColor(0, 0, 0);
  doc.setFontSize(10);
  doc.text("DEBITUR :", 15, 22);
  // A long list of names wraps before the memo's date instead of running into it.
  const debitur = doc.splitTextToSize(debiturPrinted(input.debitur), 100) as string[];
  doc.text(debitur, 42, 22);
  doc.text(`TANGGAL MEMO : ${memoDate(input.tanggal)}`, 200, 22, { align: "right" });

  let y = 32 + Math.max(0, debitur.length - 1) * 5;
  const { before, after } = sections(f);
  for (const s of before) y = drawSection(doc, autoTable, s, y);
  y = drawSummary(doc, f, y);
  for (const s of after) y = drawSection(doc, autoTable, s, y);

  if (input.approval) drawApproval(doc, input.approval, doc.lastAutoTable?.finalY ?? y - 6);
  return new Uint8Array(doc.output("arraybuffer"));
}
