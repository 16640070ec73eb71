import { format } from "date-fns";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatWholeUp } from "@/lib/format";

// The month's production report of one company and mill as the server answers it, and what the
// screen and its exports work out of it.

export interface ProduksiRow {
  no: number;
  noReflas: string;
  tanggal: string;
  sopir: string | null;
  supplierNama: string | null;
  bruto: number;
  gradPersen: number;
  gradKg: number;
  netto: number;
  hargaKontrak: number;
  dpp: number;
  dppBayangan: number;
  ppn: number;
  pph: number;
  jumlahTagihan: number;
  baStatus: string;
  nettoBA: number | null;
  selisihNetto: number | null;
}

export interface LaporanProduksi {
  ptNama: string;
  periodeFrom: string;
  periodeTo: string;
  rows: ProduksiRow[];
  grandTotalDpp: number;
  grandTotalDppBayangan: number;
  grandTotalPpn: number;
  grandTotalPph: number;
  grandTotalJumlahTagihan: number;
  totalSelisihNetto: number;
  totalReflasWithBA: number;
  totalReflasWithoutBA: number;
}

/** The whole-number rule: up to the next whole number, Indonesian grouping, no fraction. */
export const formatWhole = formatWholeUp;

/** The sum of one member over the rows; only JSON numbers count, no rows give 0. */
export function sumOf<T>(rows: readonly T[], key: keyof T): number {
  let total = 0;
  for (const r of rows) {
    const v = (r as Record<keyof T, unknown>)[key];
    if (typeof v === "number" && Number.isFinite(v)) total += v;
  }
  return total;
}

/** "3/5": deliveries with the mill's report over all deliveries. */
export function statusBaRatio(report: Pick<LaporanProduksi, "totalReflasWithBA" | "totalReflasWithoutBA">): string {
  const withBa = typeof report.totalReflasWithBA === "number" ? report.totalReflasWithBA : 0;
  const without = typeof report.totalReflasWithoutBA === "number" ? report.totalReflasWithoutBA : 0;
  return `${withBa}/${withBa + without}`;
}

/** The first and last day of a "yyyy-MM" month; null for anything else. */
export function monthRange(bulan: string): { from: string; to: string } | null {
  const m = /^(\d{4})-(\d{2})$/.exec(bulan);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  if (month < 1 || month > 12) return null;
  const last = new Date(year, month, 0).getDate();
  return { from: `${m[1]}-${m[2]}-01`, to: `${m[1]}-${m[2]}-${String(last).padStart(2, "0")}` };
}

/** A name in a file name: every run of white space one hyphen. */
export function fileNamePart(name: string): string {
  return (name ?? "").trim().replace(/\s+/g, "-");
}

export function produksiFileName(ptNama: string, ext: "xlsx" | "pdf", now: Date = new Date()): string {
  return `Laporan-Produksi-${fileNamePart(ptNama)}-${format(now, "yyyyMMdd")}.${ext}`;
}

/** "dd MMM yyyy - dd MMM yyyy" of the report's period. */
export function periodeText(report: Pick<LaporanProduksi, "periodeFrom" | "periodeTo">, dash = "-"): string {
  return `${formatCalendarDay(report.periodeFrom, "dd MMM yyyy")} ${dash} ${formatCalendarDay(report.periodeTo, "dd MMM yyyy")}`;
}

export const PRODUKSI_TITLE = "LAPORAN PRODUKSI HARIAN TBS";

export const PRODUKSI_HEADERS = [
  "NO",
  "NO REFLAS",
  "TANGGAL",
  "SOPIR",
  "SUPPLIER",
  "BRUTO",
  "GRAD (%)",
  "GRAD (Kg)",
  "NETTO",
  "HRG KONTRAK",
  "DPP",
  "DPP BAY.",
  "PPN 11%",
  "PPH 0.25%",
  "JML TAGIHAN",
  "STATUS BA",
  "NETTO BA",
  "SELISIH",
] as const;

const textOr = (v: unknown, dash = "-"): string => (typeof v === "string" && v.trim() !== "" ? v : dash);
const dashOr = (v: unknown): string => (typeof v === "number" && Number.isFinite(v) ? formatWhole(v) : "-");

/** The 18 cells of one delivery as the exports write them. */
export function produksiCells(r: ProduksiRow): string[] {
  return [
    String(r.no ?? ""),
    textOr(r.noReflas),
    formatCalendarDay(r.tanggal, "dd-MMM"),
    textOr(r.sopir),
    textOr(r.supplierNama),
    formatWhole(r.bruto),
    `${typeof r.gradPersen === "number" && Number.isFinite(r.gradPersen) ? r.gradPersen : 0}%`,
    formatWhole(r.gradKg),
    formatWhole(r.netto),
    formatWhole(r.hargaKontrak),
    formatWhole(r.dpp),
    formatWhole(r.dppBayangan),
    formatWhole(r.ppn),
    formatWhole(r.pph),
    formatWhole(r.jumlahTagihan),
    r.baStatus === "ada" ? "Ada" : "Belum",
    dashOr(r.nettoBA),
    dashOr(r.selisihNetto),
  ];
}

/** The grand-total row's 18 cells: the sums of the screen and the server's totals. */
export function produksiTotalCells(report: LaporanProduksi): string[] {
  const rows = Array.isArray(report.rows) ? report.rows : [];
  return [
    "",
    "",
    "",
    "GRAND TOTAL",
    "",
    formatWhole(sumOf(rows, "bruto")),
    "",
    formatWhole(sumOf(rows, "gradKg")),
    formatWhole(sumOf(rows, "netto")),
    "",
    formatWhole(report.grandTotalDpp),
    formatWhole(report.grandTotalDppBayangan),
    formatWhole(report.grandTotalPpn),
    formatWhole(report.grandTotalPph),
    formatWhole(report.grandTotalJumlahTagihan),
    statusBaRatio(report),
    "",
    formatWhole(report.totalSelisihNetto),
  ];
}
