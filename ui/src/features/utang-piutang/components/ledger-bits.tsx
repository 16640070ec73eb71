import { ArrowDownLeftIcon, ArrowUpRightIcon } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { formatCalendarDay } from "@/lib/calendar-day";
import { cn } from "@/lib/utils";
import type { UtangPiutang } from "../api/utang-piutang-service";
import { daysLeft, daysLeftText, dueLook } from "../lib/ledger";

export const isUtang = (e: Pick<UtangPiutang, "jenis">) => e.jenis === "utang";

export function JenisBadge({ jenis }: { jenis: string }) {
  return jenis === "utang" ? (
    <Badge variant="outline" className="border-orange-300 bg-orange-50 text-orange-800">
      <ArrowUpRightIcon />
      Utang
    </Badge>
  ) : (
    <Badge variant="outline" className="border-sky-300 bg-sky-50 text-sky-800">
      <ArrowDownLeftIcon />
      Piutang
    </Badge>
  );
}

const DUE_CLASSES = {
  overdue: "border-transparent bg-red-600 text-white",
  soon: "border-transparent bg-primary text-primary-foreground",
  later: "",
} as const;

/** The due date; an active entry adds its days left, red once overdue. */
export function JatuhTempo({ entry, now }: { entry: UtangPiutang; now?: Date }) {
  if (!entry.jatuhTempo) return <span className="text-muted-foreground">—</span>;
  const date = formatCalendarDay(entry.jatuhTempo);
  const days = entry.status === "aktif" ? daysLeft(entry.jatuhTempo, now) : null;
  if (days === null) return <span>{date}</span>;
  const look = dueLook(days);
  return (
    <Badge variant="outline" className={cn(DUE_CLASSES[look])} data-due={look}>
      {date}
      {daysLeftText(days)}
    </Badge>
  );
}
