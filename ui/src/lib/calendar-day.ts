import { format } from "date-fns";
import { formatDate } from "@/lib/format";

// A stored `tanggal` is a calendar day, not an instant: it is written from the user's local
// day and read back as that same local day, whatever the machine's time zone.

/** The local calendar day of `date` as "yyyy-MM-dd". */
export function toCalendarDay(date: Date): string {
  return format(date, "yyyy-MM-dd");
}

/** The local date (midnight) of a stored day; only the "yyyy-MM-dd" head of the text counts. */
export function fromCalendarDay(text: unknown): Date | undefined {
  if (typeof text !== "string") return undefined;
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text.trim());
  if (!m) return undefined;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(d.getTime()) || d.getDate() !== Number(m[3]) ? undefined : d;
}

/** A stored day shown in `pattern` without any time-zone shift; "-" when there is none. */
export function formatCalendarDay(text: unknown, pattern = "dd MMM yyyy"): string {
  const d = fromCalendarDay(text);
  return d ? formatDate(d, pattern) : "-";
}
