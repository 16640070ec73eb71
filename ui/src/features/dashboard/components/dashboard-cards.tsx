import { ArrowRightIcon, type LucideIcon } from "lucide-react";
import { UnreadFigure } from "@/components/list/read-failed";
import { Card, CardContent } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { cn } from "@/lib/utils";

const STAT_TONES = {
  emerald: "bg-emerald-100 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300",
  blue: "bg-blue-100 text-blue-700 dark:bg-blue-950 dark:text-blue-300",
  amber: "bg-amber-100 text-amber-700 dark:bg-amber-950 dark:text-amber-300",
  violet: "bg-violet-100 text-violet-700 dark:bg-violet-950 dark:text-violet-300",
} as const;

export type StatTone = keyof typeof STAT_TONES;

/** A headline figure; with `onClick` the card is a button. */
export function StatCard({
  label,
  value,
  sub,
  unread,
  icon: Icon,
  tone,
  loading,
  onClick,
}: {
  label: string;
  value: string;
  sub: string;
  /** Why the figure could not be read: it shows "—", the reason on hover. */
  unread?: unknown;
  icon: LucideIcon;
  tone: string;
  loading?: boolean;
  onClick?: () => void;
}) {
  const toneClass = STAT_TONES[tone as StatTone] ?? STAT_TONES.emerald;
  const body = (
    <CardContent className="flex items-start justify-between gap-3 pt-6">
      <div className="flex min-w-0 flex-col gap-1">
        <span className="text-sm text-muted-foreground">{label}</span>
        {loading ? <Skeleton className="h-7 w-28" /> : unread !== undefined ? <UnreadFigure error={unread} className="text-lg font-bold leading-tight xl:text-xl" /> : <span className="text-lg font-bold leading-tight tabular-nums xl:text-xl">
            {/* The currency's no-break space becomes a plain one: a narrow card wraps after "Rp", not inside the number. */}
            {value.replace(/\u00a0/g, " ")}
          </span>}
        {!loading && <span className="text-xs text-muted-foreground">{sub}</span>}
      </div>
      <div className={cn("flex size-10 shrink-0 items-center justify-center rounded-lg", toneClass)}>
        <Icon className="size-5" />
      </div>
    </CardContent>
  );
  return (
    <Card data-testid={`stat-${label}`} className={cn(onClick && "transition hover:shadow-md active:scale-[0.99]")}>
      {onClick ? (
        <button type="button" className="w-full cursor-pointer text-left" onClick={onClick}>
          {body}
        </button>
      ) : (
        body
      )}
    </Card>
  );
}

const INSIGHT_TONES = {
  rose: "border-rose-200 bg-rose-50 text-rose-900 dark:border-rose-900 dark:bg-rose-950/40 dark:text-rose-200",
  amber: "border-amber-200 bg-amber-50 text-amber-900 dark:border-amber-900 dark:bg-amber-950/40 dark:text-amber-200",
  blue: "border-blue-200 bg-blue-50 text-blue-900 dark:border-blue-900 dark:bg-blue-950/40 dark:text-blue-200",
} as const;

/**
 * A count of open problems; without `onClick` (its screen is not there yet) it cannot be pressed.
 * A count that could not be read (`error`) shows "—", the reason on hover.
 */
export function InsightCard({
  label,
  count,
  amount,
  error,
  icon: Icon,
  tone,
  loading,
  onClick,
}: {
  label: string;
  count: number;
  amount?: string;
  error?: unknown;
  icon: LucideIcon;
  tone: keyof typeof INSIGHT_TONES;
  loading?: boolean;
  onClick?: () => void;
}) {
  return (
    <button
      type="button"
      data-testid={`insight-${label}`}
      disabled={!onClick}
      onClick={onClick}
      className={cn(
        "flex w-full items-center gap-3 rounded-xl border p-4 text-left transition enabled:cursor-pointer enabled:hover:shadow-md disabled:cursor-default",
        INSIGHT_TONES[tone],
      )}
    >
      <Icon className="size-5 shrink-0" />
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="text-sm break-words">{label}</span>
        {error !== undefined ? (
          <UnreadFigure error={error} className="text-lg font-bold" />
        ) : loading ? (
          <Skeleton className="mt-1 h-5 w-24" />
        ) : (
          <span className="text-sm break-words">
            <strong className="text-lg">{count}</strong>
            {amount ? ` · ${amount}` : ""}
          </span>
        )}
      </div>
      {onClick && <ArrowRightIcon className="size-4 shrink-0" />}
    </button>
  );
}
