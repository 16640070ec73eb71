import { formatCalendarDay } from "@/lib/calendar-day";
import type { Invoice } from "@/entities/invoice/api";

/** The mill's code and name joined by " - ", or "-". */
export function millText(inv: Pick<Invoice, "mill">): string {
  const parts = [inv.mill?.kode, inv.mill?.nama].filter((p): p is string => typeof p === "string" && p !== "");
  return parts.length > 0 ? parts.join(" - ") : "-";
}

export function periodeText(inv: Pick<Invoice, "periodeAwal" | "periodeAkhir">): string {
  return `${formatCalendarDay(inv.periodeAwal)} - ${formatCalendarDay(inv.periodeAkhir)}`;
}
