import { format, isValid, parseISO } from "date-fns";
import { id } from "date-fns/locale";

/** Long date form used by default ("07 Maret 2025"). */
export const DATE_FORMAT_LONG = "dd MMMM yyyy";
/** Numeric date form ("07/03/2025"). */
export const DATE_FORMAT_NUMERIC = "dd/MM/yyyy";

// signDisplay "negative": a value that rounds to zero never shows as "-0".
const currencyFormat = new Intl.NumberFormat("id-ID", {
  style: "currency",
  currency: "IDR",
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
  signDisplay: "negative",
});
const numberFormat = new Intl.NumberFormat("id-ID", { signDisplay: "negative" });
const integerFormat = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0, signDisplay: "negative" });

/**
 * Rupiah text without fraction digits, halves away from zero. A value that is not a finite number
 * reads as 0, or as `missing` where a screen shows a gap instead ("-").
 */
export function formatCurrency(value: unknown, missing?: string): string {
  const finite = typeof value === "number" && Number.isFinite(value);
  if (!finite && missing !== undefined) return missing;
  return currencyFormat.format(finite ? value : 0);
}

/** Date in `pattern` with Indonesian names; "-" for no value or an invalid date. */
export function formatDate(value: Date | string | null | undefined, pattern: string = DATE_FORMAT_LONG): string {
  if (value === null || value === undefined || value === "") return "-";
  try {
    const date = typeof value === "string" ? parseISO(value) : value;
    if (!(date instanceof Date) || !isValid(date)) return "-";
    return format(date, pattern, { locale: id });
  } catch (error) {
    console.error("Error formatting date:", value, error);
    return "-";
  }
}

/**
 * Reads a typed or imported date ("2025-3-7", "07/03/2025", "2025/03/07", "07-03-25") as the
 * local date at noon, so that no time-zone shift moves it to another day. Days past the end of a
 * month roll over as the calendar does; only an unreadable text gives null.
 */
export function parseDateText(text: string): Date | null {
  const trimmed = (text ?? "").trim();
  if (!trimmed) return null;
  let year: number;
  let month: number;
  let day: number;
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(trimmed);
  if (iso) {
    year = Number(iso[1]);
    month = Number(iso[2]);
    day = Number(iso[3]);
  } else {
    const parts = trimmed.split(/[/-]/).map((p) => parseInt(p, 10));
    if (parts.length < 3) return null;
    const [a, b, c] = parts as [number, number, number];
    if (a > 31 && b <= 31 && c <= 31) {
      year = a;
      month = b;
      day = c;
    } else {
      day = a;
      month = b;
      year = c;
    }
  }
  if (year < 100) year += year < 50 ? 2000 : 1900;
  const date = new Date(year, month - 1, day, 12, 0, 0, 0);
  // Date() maps years 0–99 to the 1900s; set the year again so the value stays as read.
  date.setFullYear(year, month - 1, day);
  return isValid(date) ? date : null;
}

/** At most four decimals, "." as decimal point, no grouping; "-" for nothing or a non-number. */
export function formatDecimal4(value: number | string | null | undefined): string {
  if (value === null || value === undefined) return "-";
  const n = typeof value === "string" ? parseFloat(value) : value;
  if (typeof n !== "number" || Number.isNaN(n)) return "-";
  return n.toFixed(4).replace(/\.?0+$/, "");
}

/** Indonesian grouping with up to three decimals; "-" for a non-finite value. */
export function formatNumber(value: number): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "-";
  return numberFormat.format(value);
}

/** Rounded to a whole number (halves towards +∞) with Indonesian grouping; "-" for nothing or NaN. */
export function formatInteger(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return "-";
  return integerFormat.format(Math.round(value));
}

const UNITS = ["", "Satu", "Dua", "Tiga", "Empat", "Lima", "Enam", "Tujuh", "Delapan", "Sembilan"];
const TEENS = [
  "Sepuluh",
  "Sebelas",
  "Dua Belas",
  "Tiga Belas",
  "Empat Belas",
  "Lima Belas",
  "Enam Belas",
  "Tujuh Belas",
  "Delapan Belas",
  "Sembilan Belas",
];

function joinRest(head: string, rest: number): string {
  return rest === 0 ? head : `${head} ${spell(rest)}`;
}

function group(n: number, size: number, one: string, name: string): string {
  const count = Math.floor(n / size);
  return joinRest(count === 1 ? one : `${spell(count)} ${name}`, n % size);
}

function spell(n: number): string {
  if (n < 10) return UNITS[n] ?? "";
  if (n < 20) return TEENS[n - 10] ?? "";
  if (n < 100) {
    const unit = n % 10;
    const tens = `${UNITS[Math.floor(n / 10)]} Puluh`;
    return unit === 0 ? tens : `${tens} ${UNITS[unit]}`;
  }
  if (n < 1_000) return group(n, 100, "Seratus", "Ratus");
  if (n < 1_000_000) return group(n, 1_000, "Seribu", "Ribu");
  if (n < 1_000_000_000) return group(n, 1_000_000, "Satu Juta", "Juta");
  if (n < 1_000_000_000_000) return group(n, 1_000_000_000, "Satu Milyar", "Milyar");
  return group(n, 1_000_000_000_000, "Satu Triliun", "Triliun");
}

/** A rupiah amount in Indonesian words, for receipts and invoices ("Seribu Lima Ratus Rupiah"). */
export function terbilang(amount: number): string {
  if (!Number.isFinite(amount)) return "Nol Rupiah";
  if (amount < 0) return `Minus ${terbilang(-amount)}`;
  const whole = Math.floor(amount);
  // Fractions of a rupiah are dropped; an amount below one rupiah still reads as zero.
  if (whole === 0) return "Nol Rupiah";
  return `${spell(whole)} Rupiah`.trim();
}

/**
 * The whole-number rule of the billing reports: up to the next whole number, Indonesian
 * grouping, no fraction (1234.2 → "1.235"); anything but a finite number reads as 0.
 */
export function formatWholeUp(value: unknown): string {
  const n = typeof value === "number" && Number.isFinite(value) ? value : 0;
  return integerFormat.format(Math.ceil(n));
}
