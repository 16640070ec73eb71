import { format } from "date-fns";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";

// The month the bookkeeping reports show, and the small rules their screens share. Months and
// "today" are the user's local calendar.

const PERIOD = /^(\d{4})-(\d{2})-01$/;

/** The first day of the month of `date`, "yyyy-MM-01". */
export function periodOf(date: Date): string {
  return `${format(date, "yyyy-MM")}-01`;
}

/** Whether a text is a period as the server names one. */
export function isPeriod(text: unknown): text is string {
  if (typeof text !== "string") return false;
  const m = PERIOD.exec(text);
  return m !== null && Number(m[2]) >= 1 && Number(m[2]) <= 12;
}

/** The choices: this month, the server's periods and the months from 12 back to 3 ahead; newest first, each once. */
export function periodOptions(available: readonly unknown[] | undefined, now: Date = new Date()): string[] {
  const all = new Set<string>([periodOf(now)]);
  for (const p of available ?? []) if (isPeriod(p)) all.add(p);
  for (let offset = -12; offset <= 3; offset++) all.add(periodOf(new Date(now.getFullYear(), now.getMonth() + offset, 1)));
  return [...all].sort().reverse();
}

/** "Desember 2026". */
export function periodLabel(period: string): string {
  const d = fromCalendarDay(period);
  if (!d) return period;
  const text = formatDate(d, "MMMM yyyy");
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** The ageing snapshot of a period: its last day, or today while that day is still to come. */
export function agingSnapshot(period: string, now: Date = new Date()): string {
  const first = fromCalendarDay(period) ?? new Date(now.getFullYear(), now.getMonth(), 1);
  const last = new Date(first.getFullYear(), first.getMonth() + 1, 0);
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  return toCalendarDay(last > today ? today : last);
}

export type DueTone = "none" | "overdue" | "today" | "soon" | "later";

/** The due badge of a debt or receivable: whole days from today's local midnight to the due day's. */
export function dueBadge(jatuhTempo: string | null | undefined, now: Date = new Date()): { text: string; tone: DueTone } {
  const due = fromCalendarDay(jatuhTempo);
  if (!due) return { text: "—", tone: "none" };
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const days = Math.round((due.getTime() - today.getTime()) / 86_400_000);
  if (days < 0) return { text: `Lewat ${Math.abs(days)}h`, tone: "overdue" };
  if (days === 0) return { text: "Hari ini", tone: "today" };
  return { text: `H-${days}`, tone: days <= 7 ? "soon" : "later" };
}

/** The balance sheet balances when what is left over is less than one rupiah. */
export const isBalanced = (selisih: number): boolean => Math.abs(Number(selisih) || 0) < 1;

const finite = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** "Rp 1.500.000"; a negative amount "−Rp 1.500.000" (its sign before the currency). */
export function signedRupiah(value: unknown): string {
  const n = finite(value);
  const text = formatCurrency(Math.abs(n));
  return n < 0 && Math.round(Math.abs(n)) > 0 ? `−${text}` : text;
}

/** Green when not negative, red when negative: the colour of an emphasised line. */
export const toneOf = (value: unknown): string => (finite(value) < 0 ? "text-red-600" : "text-emerald-600");


/** The `periode` of a detail window's address; any other value counts as none. */
export function periodeSearch(s: Record<string, unknown>): { periode?: string } {
  return isPeriod(s.periode) ? { periode: s.periode } : {};
}
