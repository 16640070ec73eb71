import { fromCalendarDay } from "@/lib/calendar-day";
import { typedWholeAmount } from "@/lib/input-rules";
import type { UtangPiutang } from "../api/utang-piutang-service";

const DAY_MS = 86_400_000;

// Counted on calendar days, not instants: a debt due today has 0 days left wherever the user
// is, one due yesterday is one day overdue.
/** Days from the user's local today to the due day; null without a readable due day. */
export function daysLeft(jatuhTempo: string | null | undefined, now: Date = new Date()): number | null {
  const due = fromCalendarDay(jatuhTempo);
  if (!due) return null;
  const dayNumber = (d: Date) => Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / DAY_MS;
  return dayNumber(due) - dayNumber(now);
}

export type DueLook = "overdue" | "soon" | "later";

/** The due badge: red once overdue, filled within a week, outlined beyond. */
export function dueLook(days: number): DueLook {
  if (days < 0) return "overdue";
  return days <= 7 ? "soon" : "later";
}

/** " (3h)" or " (-2h)": the days left as the due column writes them. */
export const daysLeftText = (days: number): string => ` (${days}h)`;


export interface Outstanding {
  count: number;
  total: number;
}

/** The open amount of one kind over the loaded rows: active entries only. */
export function outstanding(rows: readonly UtangPiutang[], jenis: "utang" | "piutang"): Outstanding {
  let count = 0;
  let total = 0;
  for (const r of rows) {
    if (r.jenis !== jenis || r.status !== "aktif") continue;
    count += 1;
    total += Number(r.nominalSisa) || 0;
  }
  return { count, total };
}

/** An instalment never exceeds what is left: a larger typed amount is cut to the remainder. */
export function cappedNominal(typed: string, sisa: number): number {
  const n = typedWholeAmount(typed);
  return Math.max(0, Math.min(n, Math.max(0, Math.round(sisa))));
}

/** What remains after an instalment of `nominal`. */
export const sisaSetelahBayar = (sisa: number, nominal: number): number => Math.max(0, Math.round(sisa) - nominal);

export interface ListFilterState {
  jenis: "semua" | "utang" | "piutang";
  status: "semua" | "aktif" | "lunas";
  pihakType: "semua" | "supplier" | "mill";
  search: string;
}

export const DEFAULT_FILTERS: ListFilterState = { jenis: "semua", status: "aktif", pihakType: "semua", search: "" };

/** The list's parameters in the order the server reads them; "semua" and blank are left out. */
export function listParamsOf(f: ListFilterState): Record<string, string | number> {
  const p: Record<string, string | number> = {};
  if (f.jenis !== "semua") p.jenis = f.jenis;
  if (f.status !== "semua") p.status = f.status;
  if (f.pihakType !== "semua") p.pihakType = f.pihakType;
  const search = f.search.trim();
  if (search) p.search = search;
  p.limit = 100;
  return p;
}
