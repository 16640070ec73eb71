// How the cells of a mill's weighbridge sheet (or a pasted column) become a BA item's values.
// Import and paste share them, so a sheet and a paste of the same rows give the same items.

/** One cell as the sheet reader answers it. */
export type Cell = string | number | Date | boolean | null | undefined;

/** Kilograms: a number rounded (never below 0); a text without its "." and "," as a whole number. */
export function readNetto(value: Cell): number {
  if (typeof value === "number") return Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
  if (value === null || value === undefined) return 0;
  const n = parseInt(String(value).trim().replace(/[.,]/g, ""), 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function localNoon(year: number, month: number, day: number): Date | null {
  const d = new Date(2000, 0, 1, 12, 0, 0, 0);
  d.setFullYear(year, month - 1, day);
  return d.getFullYear() === year && d.getMonth() === month - 1 && d.getDate() === day ? d : null;
}

/**
 * A date written day first ("04/02/2026", "4-2-26"), or starting with year-month-day digits
 * ("2026-2-4"); a first number above 31 is the year. A day that does not exist gives null
 * (31/02 is not rolled over into March).
 */
export function parseDayFirst(text: string): Date | null {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return null;
  let year: number, month: number, day: number;
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(trimmed);
  if (iso) {
    [year, month, day] = [Number(iso[1]), Number(iso[2]), Number(iso[3])];
  } else {
    const parts = trimmed.split(/[/-]/).map((p) => parseInt(p, 10));
    if (parts.length < 3 || parts.slice(0, 3).some((p) => !Number.isFinite(p))) return null;
    const [a, b, c] = parts as [number, number, number];
    if (a > 31 && b <= 31 && c <= 31) [year, month, day] = [a, b, c];
    else [day, month, year] = [a, b, c];
  }
  if (year < 100) year += year < 50 ? 2000 : 1900;
  return localNoon(year, month, day);
}

/** A spreadsheet day number (1900 system, its leap-year fault included) as a local date. */
export function fromSheetDayNumber(n: number): Date {
  return new Date(1900, 0, 1 + Math.floor(n) - 2, 12, 0, 0, 0);
}

/**
 * A weighing date: a day number, a date, a day-first text, else any date text the browser
 * reads; an empty or unreadable cell gives today.
 */
export function readDate(value: Cell, today: () => Date = () => new Date()): Date {
  if (value === null || value === undefined || (typeof value === "string" && value.trim() === "")) return today();
  if (typeof value === "number") return Number.isFinite(value) ? fromSheetDayNumber(value) : today();
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? today() : value;
  const text = String(value);
  const dayFirst = parseDayFirst(text);
  if (dayFirst) return dayFirst;
  const general = new Date(text);
  return Number.isNaN(general.getTime()) ? today() : general;
}

const TOTAL_WORDS = ["SUBTOTAL", "GRANDTOTAL", "TOTAL", "JUMLAH"];

/** The label of a sum row ("TOTAL", "Grand Total", "Sub-Total", "Jumlah"), which is no weighing. */
export function isTotalLabel(value: Cell): boolean {
  if (value === null || value === undefined || value instanceof Date) return false;
  const squeezed = String(value).toUpperCase().replace(/[\s._-]/g, "");
  return TOTAL_WORDS.some((w) => squeezed.includes(w));
}
