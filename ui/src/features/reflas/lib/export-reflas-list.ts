import type { Workbook } from "exceljs";
import { format } from "date-fns";
import { formatCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { saveExportedFile } from "@/lib/export";
import { formatDate } from "@/lib/format";
import type { Paged } from "@/lib/paging";
import { toast } from "@/lib/toast";
import type { Reflas, ReflasListOptions } from "@/entities/reflas/api";
import { exportStatusLabel, jenisLabel, sudah } from "./reflas-list-rules";

// "Export Excel" of the delivery list: every delivery of the filters, read 1000 at a time, in one
// sheet "Daftar Reflas".

export const EXPORT_PAGE_SIZE = 1000;
// A server that always answers full pages stops here: 100,000 deliveries.
const MAX_EXPORT_PAGES = 100;

export async function readAllReflas(read: (o: ReflasListOptions) => Promise<Paged<Reflas>>, query: ReflasListOptions): Promise<Reflas[]> {
  const all: Reflas[] = [];
  for (let page = 1; page <= MAX_EXPORT_PAGES; page++) {
    const { data, meta } = await read({ ...query, page, limit: EXPORT_PAGE_SIZE });
    all.push(...data);
    if (data.length < EXPORT_PAGE_SIZE || page >= meta.totalPages) break;
  }
  return all;
}

/** The criteria of the second row; none means no such row. */
export function exportCriteria(q: ReflasListOptions): string[] {
  const out: string[] = [];
  if (q.tanggalFrom && q.tanggalTo) out.push(`Periode: ${formatCalendarDay(q.tanggalFrom)} - ${formatCalendarDay(q.tanggalTo)}`);
  if (q.status) out.push(`Status: ${exportStatusLabel(q.status)}`);
  if (q.search) out.push(`Search: ${q.search}`);
  return out;
}

export const EXPORT_HEADERS = [
  "No",
  "No Reflas",
  "Tanggal Reflas",
  "Mill Kode",
  "Mill Nama",
  "PT Nama",
  "Harga Kontrak (Rp/kg)",
  "Harga TBS (Rp/kg)",
  "Harga Brondolan (Rp/kg)",
  "Relasi",
  "Jenis",
  "Supir",
  "No Polisi",
  "Berat Mentah (kg)",
  "Berat Masak (kg)",
  "Berat Bruto (kg)",
  "Grading (%)",
  "Grading (kg)",
  "Netto (kg)",
  "Insentif (Rp/kg)",
  "Nilai Reflas (Rp)",
  "Status",
  "No Nota",
  "Tanggal Nota",
  "Rekonsiliasi",
  "Bayar Mill",
  "Bayar Relasi",
  "Input By",
  "Tanggal Input",
] as const;
const LAST_COLUMN = "AC"; // column 29
const WIDTHS = [5, 15, 12, 10, 20, 22, 15, 15, 15, 20, 12, 12, 12, 12, 12, 10, 12, 12, 15, 12, 15, 12, 15, 12, 10, 12, 15, 18];
const CENTRED = new Set([1, 3, 4, 6, 8, 9, 10, 11, 14, 22, 23, 24, 25, 26, 27, 28, 29]);
const NUMERIC = new Set([7, 12, 13, 15, 16, 17, 18, 19, 20, 21]);

const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): string => (typeof v === "string" && v.trim() !== "" ? v : "-");
const positiveOr = (v: unknown): number | string => (isNum(v) && v > 0 ? v : "-");
const numberOrDash = (v: unknown): number | string => (isNum(v) ? v : "-");
const numberOr0 = (v: unknown): number => (isNum(v) ? v : 0);

export function exportRow(r: Reflas, index: number): (string | number)[] {
  const jenis = typeof r.jenis === "string" && r.jenis.trim() !== "" ? r.jenis : jenisLabel(r, true);
  return [
    index + 1,
    text(r.noReflas),
    formatCalendarDay(r.tanggalReflas, "dd/MM/yyyy"),
    text(r.millKode),
    text(r.millNama),
    text(r.ptNama),
    numberOrDash(r.hargaKontrakMill),
    positiveOr(r.hargaTbs),
    positiveOr(r.hargaBrondolan),
    text(r.supplierNama),
    jenis,
    text(r.supir),
    text(r.noPolisi),
    numberOrDash(r.beratMentah),
    numberOrDash(r.beratMasak),
    isNum(r.bruto) ? r.bruto : numberOr0(r.beratNetto),
    isNum(r.gradingPersen) && r.gradingPersen !== 0 ? `${r.gradingPersen.toFixed(2)}%` : "-",
    numberOr0(r.gradingKg),
    numberOr0(r.netto),
    numberOr0(r.insentifHarga),
    numberOr0(r.nilaiReflas),
    exportStatusLabel(r.status),
    text(r.nota?.noNota),
    r.nota?.tanggalNota ? formatCalendarDay(r.nota.tanggalNota, "dd/MM/yyyy") : "-",
    sudah(r.isRekonsiliasi),
    sudah(r.paidByMill),
    sudah(r.paidToSupplier),
    text(r.createdByNama),
    formatDate(r.tanggalInput ?? null, "dd/MM/yyyy HH:mm"),
  ];
}

export function exportFileName(now: Date = new Date()): string {
  return `Export_Reflas_${format(now, "yyyyMMdd_HHmmss")}.xlsx`;
}

const THIN = { style: "thin" } as const;
const BORDER = { top: THIN, left: THIN, bottom: THIN, right: THIN };

export async function buildReflasWorkbook(rows: readonly Reflas[], query: ReflasListOptions): Promise<Workbook> {
  const { default: ExcelJS } = await import("exceljs");
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Daftar Reflas");
  ws.columns = EXPORT_HEADERS.map((_, i) => (WIDTHS[i] !== undefined ? { width: WIDTHS[i] } : {}));

  const title = ws.addRow(["LAPORAN DAFTAR REFLAS"]);
  ws.mergeCells(`A1:${LAST_COLUMN}1`);
  title.getCell(1).font = { bold: true, size: 16 };
  title.getCell(1).alignment = { horizontal: "center" };

  // The merge shows only its first cell, so all criteria go there.
  const criteria = exportCriteria(query);
  if (criteria.length > 0) {
    const row = ws.addRow([criteria.join("   ")]);
    ws.mergeCells(`A${row.number}:${LAST_COLUMN}${row.number}`);
    row.getCell(1).font = { size: 10 };
  }
  ws.addRow([]);

  const header = ws.addRow([...EXPORT_HEADERS]);
  header.eachCell((cell) => {
    cell.font = { bold: true, size: 10 };
    cell.alignment = { horizontal: "center", vertical: "middle", wrapText: true };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE0E0E0" } };
    cell.border = BORDER;
  });

  rows.forEach((r, i) => {
    const row = ws.addRow(exportRow(r, i));
    row.eachCell({ includeEmpty: true }, (cell, col) => {
      cell.font = { size: 10 };
      cell.border = BORDER;
      if (NUMERIC.has(col)) {
        cell.alignment = { horizontal: "right" };
        cell.numFmt = "#,##0";
      } else {
        cell.alignment = { horizontal: CENTRED.has(col) ? "center" : "left" };
      }
    });
  });

  ws.views = [{ state: "frozen", ySplit: criteria.length > 0 ? 3 : 2 }];
  return wb;
}

/** "Export Excel": reads every delivery of the filters, writes the sheet, asks where to save it. */
export async function exportReflasList(read: (o: ReflasListOptions) => Promise<Paged<Reflas>>, query: ReflasListOptions): Promise<void> {
  try {
    toast.info("Mengambil data reflas...");
    const rows = await readAllReflas(read, query);
    if (rows.length === 0) {
      toast.warning("Tidak ada data untuk diekspor");
      return;
    }
    toast.info(`Mengekspor ${rows.length} data reflas...`);
    const wb = await buildReflasWorkbook(rows, query);
    const bytes = await wb.xlsx.writeBuffer();
    const saved = await saveExportedFile(bytes as ArrayBuffer, exportFileName(), "xlsx");
    if (saved) toast.success(`Berhasil mengekspor ${rows.length} data reflas ke Excel`);
  } catch (error) {
    console.error("Error exporting reflas:", error);
    toast.error(getErrorMessage(error, "Gagal mengekspor data reflas"));
  }
}
