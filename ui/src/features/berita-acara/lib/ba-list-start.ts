import { fromCalendarDay } from "@/lib/calendar-day";

// The list's starting filters from its address: texts only, the period days only as "yyyy-MM-dd".

const day = (v: unknown) => (typeof v === "string" && /^\d{4}-\d{2}-\d{2}$/.test(v) && fromCalendarDay(v) ? v : undefined);
const text = (v: unknown) => (typeof v === "string" && v !== "" ? v : undefined);

export function baListStart(s: Record<string, unknown>): { ptId?: string; millId?: string; periodeFrom?: string; periodeTo?: string } {
  const out = { ptId: text(s.ptId), millId: text(s.millId), periodeFrom: day(s.periodeFrom), periodeTo: day(s.periodeTo) };
  return Object.fromEntries(Object.entries(out).filter(([, v]) => v !== undefined));
}
