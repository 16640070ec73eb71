import { useNavigate } from "@tanstack/react-router";
import { ExternalLinkIcon } from "lucide-react";
import type * as React from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/small";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { openStandaloneWindow } from "@/lib/windows";
import { signedRupiah, toneOf } from "../lib/periode";

/** One line of a statement: label left, amount right; `emphasis` colours it by its sign. */
export function StatementLine({
  label,
  value,
  hint,
  emphasis,
  subtotal,
  className,
}: {
  label: React.ReactNode;
  value: unknown;
  hint?: React.ReactNode;
  emphasis?: boolean;
  subtotal?: boolean;
  className?: string;
}) {
  return (
    <div className={cn("flex items-baseline justify-between gap-3 py-1 text-sm", (emphasis || subtotal) && "font-semibold", className)} data-line>
      <span>
        {label}
        {hint && <span className="ml-1 text-xs font-normal text-muted-foreground">{hint}</span>}
      </span>
      <span className={cn("tabular-nums", emphasis && toneOf(value), emphasis && "text-base")}>{signedRupiah(value)}</span>
    </div>
  );
}

export const Rule = () => <div className="my-1 border-t" />;

/** A tile: a small label over a figure. */
export function Tile({ label, children, className }: { label: string; children: React.ReactNode; className?: string }) {
  return (
    <div className="rounded-md border p-3">
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className={cn("mt-1 text-lg font-semibold tabular-nums", className)}>{children}</div>
    </div>
  );
}

/** A tab's placeholder while its answer loads. */
export function Loading() {
  return (
    <div className="space-y-3" data-testid="report-loading">
      <Skeleton className="h-8 w-1/3" />
      <Skeleton className="h-40 w-full" />
    </div>
  );
}

/** Opens how a figure is made up in a window of its own; in a plain browser, in this one. */
export function RincianButton({ path, periode, title }: { path: string; periode?: string; title: string }) {
  const navigate = useNavigate();
  const open = () => {
    const search: Record<string, string> = periode ? { periode } : {};
    const inPlace = () => void navigate({ href: `${path}${periode ? `?periode=${encodeURIComponent(periode)}` : ""}` });
    try {
      openStandaloneWindow(path, search, { title: `${title} - CV. ORVI VARLO`, width: 1000, height: 760 }).created.catch((error: unknown) => {
        toast.error(getErrorMessage(error, "Gagal membuka jendela"));
      });
    } catch {
      inPlace();
    }
  };
  return (
    <Button variant="outline" size="sm" onClick={open}>
      <ExternalLinkIcon />
      Rincian
    </Button>
  );
}

/** A muted or coloured badge. */
export function Tag({ children, tone = "muted", className }: { children: React.ReactNode; tone?: "muted" | "green" | "amber" | "red" | "blue"; className?: string }) {
  const tones = {
    muted: "border-muted bg-muted text-muted-foreground",
    green: "border-emerald-200 bg-emerald-50 text-emerald-700",
    amber: "border-amber-200 bg-amber-50 text-amber-800",
    red: "border-red-200 bg-red-50 text-red-700",
    blue: "border-sky-200 bg-sky-50 text-sky-700",
  } as const;
  return (
    <Badge variant="outline" className={cn(tones[tone], className)}>
      {children}
    </Badge>
  );
}
