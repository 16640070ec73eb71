import {
  addDays,
  endOfMonth,
  endOfQuarter,
  endOfWeek,
  startOfMonth,
  startOfQuarter,
  startOfWeek,
} from "date-fns";
import { toCalendarDay } from "@/lib/calendar-day";

// The period buttons of the purchase report, on the user's local calendar (weeks from Monday).

export type PresetId = "today" | "last7" | "last30" | "week" | "month" | "quarter";

export interface PeriodPreset {
  id: PresetId;
  label: string;
  from: string;
  to: string;
}

export function reportPeriodPresets(now: Date = new Date()): PeriodPreset[] {
  const day = (d: Date) => toCalendarDay(d);
  const week = { weekStartsOn: 1 } as const;
  return [
    { id: "today", label: "Hari ini", from: day(now), to: day(now) },
    { id: "last7", label: "7 hari", from: day(addDays(now, -6)), to: day(now) },
    { id: "last30", label: "30 hari", from: day(addDays(now, -29)), to: day(now) },
    { id: "week", label: "Minggu ini", from: day(startOfWeek(now, week)), to: day(endOfWeek(now, week)) },
    { id: "month", label: "Bulan ini", from: day(startOfMonth(now)), to: day(endOfMonth(now)) },
    { id: "quarter", label: "Kuartal ini", from: day(startOfQuarter(now)), to: day(endOfQuarter(now)) },
  ];
}

/** The first preset whose range is exactly these two dates. */
export function activePreset(presets: readonly PeriodPreset[], from: string, to: string): PresetId | null {
  return presets.find((p) => p.from === from && p.to === to)?.id ?? null;
}
