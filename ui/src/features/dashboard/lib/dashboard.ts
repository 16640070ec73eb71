import { endOfMonth, endOfWeek, startOfMonth, startOfWeek } from "date-fns";
import { toCalendarDay } from "@/lib/calendar-day";
import { numberOr0 } from "@/lib/numbers";

// What the dashboard works out itself: the greeting, the cash bars, the activity table's
// period and the insight figures.

/** By the local hour: before 11 morning, before 15 midday, before 19 afternoon, else evening. */
export function greeting(now: Date): string {
  const h = now.getHours();
  if (h < 11) return "Selamat pagi";
  if (h < 15) return "Selamat siang";
  if (h < 19) return "Selamat sore";
  return "Selamat malam";
}

export function greetingName(user: { nama?: unknown; username?: unknown } | null | undefined): string {
  if (typeof user?.nama === "string" && user.nama !== "") return user.nama;
  if (typeof user?.username === "string" && user.username !== "") return user.username;
  return "Owner";
}

/** A cash account's bar: at least 2 % of a positive total (a negative balance included), else 0. */
export function cashBarPercent(saldo: unknown, total: unknown): number {
  const t = numberOr0(total);
  if (!(t > 0)) return 0;
  return Math.max(2, Math.round((numberOr0(saldo) / t) * 100));
}

export type ActivityPeriod = "today" | "week" | "month";

export const ACTIVITY_PERIODS: readonly { id: ActivityPeriod; label: string }[] = [
  { id: "today", label: "Hari ini" },
  { id: "week", label: "Minggu ini" },
  { id: "month", label: "Bulan ini" },
];

/** The period's first and last local day (weeks from Monday). */
export function activityRange(period: ActivityPeriod, now: Date): { from: string; to: string } {
  if (period === "today") return { from: toCalendarDay(now), to: toCalendarDay(now) };
  if (period === "week")
    return { from: toCalendarDay(startOfWeek(now, { weekStartsOn: 1 })), to: toCalendarDay(endOfWeek(now, { weekStartsOn: 1 })) };
  return { from: toCalendarDay(startOfMonth(now)), to: toCalendarDay(endOfMonth(now)) };
}

/** The number of entries and the sum of one member (a missing or broken value counts 0). */
export function countAndSum(rows: readonly Record<string, unknown>[] | undefined, member: string): { count: number; nominal: number } {
  const list = rows ?? [];
  return { count: list.length, nominal: list.reduce((s, r) => s + numberOr0(r[member]), 0) };
}
