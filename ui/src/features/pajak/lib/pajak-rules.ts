// The rules of the tax screens that do not draw: periods, pages, the e-Faktur form's date and
// checks, the PPN statuses and the file name of the CSV.
import { formatDate } from "@/lib/format";

export const NAMA_BULAN = [
  "Januari",
  "Februari",
  "Maret",
  "April",
  "Mei",
  "Juni",
  "Juli",
  "Agustus",
  "September",
  "Oktober",
  "November",
  "Desember",
] as const;

export const PAGE_SIZE = 10;

const pad2 = (n: number) => String(n).padStart(2, "0");

/** The first and last day of the month, or of the year without one, as yyyy-MM-dd. */
export function periodOf(tahun: number, bulan?: number | null): { periodeAwal: string; periodeAkhir: string } {
  if (!bulan) return { periodeAwal: `${tahun}-01-01`, periodeAkhir: `${tahun}-12-31` };
  const last = new Date(Date.UTC(tahun, bulan, 0)).getUTCDate();
  return { periodeAwal: `${tahun}-${pad2(bulan)}-01`, periodeAkhir: `${tahun}-${pad2(bulan)}-${pad2(last)}` };
}

/** Pages of the footer: at least one. */
export function pageCount(total: unknown, size = PAGE_SIZE): number {
  const n = typeof total === "number" && Number.isFinite(total) && total > 0 ? total : 0;
  return Math.max(1, Math.ceil(n / size));
}

/** A number shown as money: a number, or a numeric text; anything else is 0. */
export function amountOf(value: unknown): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/** Only the decimal digits of what was typed. */
export function digitsOnly(text: string): string {
  return text.replace(/\D/g, "");
}

/** yyyy-mm-dd stays; d/m/yyyy or d-m-yyyy becomes yyyy-mm-dd; anything else stays as typed. */
export function normalizeEfakturDate(text: string | null | undefined): string {
  const t = (text ?? "").trim();
  if (t === "") return "";
  if (/^\d{4}-\d{2}-\d{2}$/.test(t)) return t;
  const m = /^(\d{1,2})[/-](\d{1,2})[/-](\d{4})$/.exec(t);
  if (m) return `${m[3] ?? ""}-${(m[2] ?? "").padStart(2, "0")}-${(m[1] ?? "").padStart(2, "0")}`;
  return t;
}

export interface EfakturForm {
  noFakturPajakDjp: string;
  eFakturTanggal: string;
  eFakturPath: string;
  totalTagihanEfaktur: string;
}

/** The first failed check of the form, in the order the user reads the fields; null when none. */
export function efakturFormError(f: EfakturForm): string | null {
  if (f.noFakturPajakDjp.trim() === "") return "No. Faktur Pajak DJP wajib diisi.";
  if (normalizeEfakturDate(f.eFakturTanggal) === "") return "Tanggal e-Faktur wajib diisi.";
  const total = f.totalTagihanEfaktur.trim();
  if (total === "" || !(Number(total) > 0)) return "Total Tagihan e-Faktur wajib diisi (angka positif).";
  if (f.eFakturPath.trim() === "") return "File e-Faktur (path) wajib diisi.";
  return null;
}

/** What a save sends: trimmed texts (null when blank), the normalised date, the total as a number. */
export function efakturSaveValues(f: EfakturForm) {
  const total = f.totalTagihanEfaktur.trim();
  const asNumber = Number(total);
  return {
    noFakturPajakDjp: f.noFakturPajakDjp.trim() || null,
    eFakturTanggal: normalizeEfakturDate(f.eFakturTanggal),
    eFakturPath: f.eFakturPath.trim() || null,
    totalTagihanEfaktur: total === "" ? undefined : Number.isFinite(asNumber) && asNumber !== 0 ? asNumber : total,
  };
}

/** View mode: a number and a date are saved, and the user did not ask to edit them. */
export function efakturInViewMode(f: Partial<EfakturForm>, editing: boolean): boolean {
  return !editing && (f.noFakturPajakDjp ?? "").trim() !== "" && (f.eFakturTanggal ?? "") !== "";
}

export function csvFileName(tahun: number, bulan?: number | null): string {
  return bulan ? `Faktur-Pajak-${tahun}-${pad2(bulan)}.csv` : `Faktur-Pajak-${tahun}.csv`;
}

/** "Mei 2025" for the period 2025-05 (month number `bulan`). */
export function namaMasa(masa: string, bulan: number): string {
  return `${NAMA_BULAN[bulan - 1] ?? ""} ${masa.slice(0, 4)}`.trim();
}

const PPN_BADGES: Record<string, { label: string; className: string }> = {
  kosong: { label: "Belum ada BA", className: "bg-muted text-muted-foreground" },
  belum_setor: { label: "Belum disetor", className: "bg-red-100 text-red-800" },
  kurang_setor: { label: "Kurang setor", className: "bg-amber-100 text-amber-800" },
  lunas: { label: "Lunas", className: "bg-green-100 text-green-800" },
  lebih_setor: { label: "Lebih setor", className: "bg-blue-100 text-blue-800" },
};

/** The status badge; a status outside the five shows its own text on a neutral badge. */
export function ppnBadge(status: unknown): { label: string; className: string } {
  const key = typeof status === "string" ? status : "";
  return PPN_BADGES[key] ?? { label: key || "-", className: "bg-muted text-foreground" };
}

/** The current year and the `count − 1` before it, newest first. */
export function recentYears(count: number, now = new Date()): number[] {
  const y = now.getFullYear();
  return Array.from({ length: count }, (_, i) => y - i);
}

/** Amber above 0, red below. */
export function selisihClass(value: number): string {
  return value > 0 ? "text-amber-600" : value < 0 ? "text-red-600" : "";
}

/** "—" without dates; one date when only one is known or both read alike. */
export function periodeText(awal?: string | null, akhir?: string | null): string {
  const a = awal ? formatDate(awal) : "";
  const b = akhir ? formatDate(akhir) : "";
  if (!a && !b) return "—";
  if (!a || !b || a === b) return a || b;
  return `${a} – ${b}`;
}
