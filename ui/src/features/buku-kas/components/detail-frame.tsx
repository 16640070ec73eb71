import type * as React from "react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/small";
import { formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import { Tag } from "./report-bits";

// The common frame of the detail windows: a narrow column with the title and the period, a
// placeholder while loading, and the page's failure text when the answer is missing.

export function DetailFrame({
  title,
  subtitle,
  loading,
  failed,
  failure,
  children,
}: {
  title: string;
  subtitle: React.ReactNode;
  loading: boolean;
  failed: boolean;
  failure: string;
  children: React.ReactNode;
}) {
  return (
    <div className="mx-auto max-w-4xl space-y-4 p-6">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
        <p className="text-sm text-muted-foreground">{subtitle}</p>
      </div>
      {loading ? (
        <Skeleton className="h-64 w-full" data-testid="detail-loading" />
      ) : failed ? (
        <Card className="py-6" data-testid="detail-failure">
          <CardContent className="text-center text-sm text-muted-foreground">{failure}</CardContent>
        </Card>
      ) : (
        children
      )}
    </div>
  );
}

/** A card with a title and an optional figure at its right. */
export function DetailCard({ title, figure, tone, children }: { title: string; figure?: React.ReactNode; tone?: "green" | "red"; children: React.ReactNode }) {
  return (
    <Card className="gap-2 py-4">
      <CardHeader className="flex flex-row items-baseline justify-between gap-2 px-4">
        <CardTitle className={cn("text-sm", tone === "green" && "text-emerald-700", tone === "red" && "text-red-700")}>{title}</CardTitle>
        {figure && <div className="text-sm font-semibold tabular-nums">{figure}</div>}
      </CardHeader>
      <CardContent className="px-4">{children}</CardContent>
    </Card>
  );
}

export interface Column<T> {
  header: string;
  cell: (row: T) => React.ReactNode;
  className?: string;
}

/** A table with a running number, a sticky head and a height limit (a share of the window). */
export function DetailTable<T>({ rows, columns, maxHeight, empty, testId }: { rows: readonly T[]; columns: Column<T>[]; maxHeight: string; empty?: string; testId?: string }) {
  return (
    <div className="overflow-auto rounded-md border" style={{ maxHeight }} data-testid={testId}>
      <table className="w-full text-sm">
        <thead>
          <tr>
            {["No", ...columns.map((c) => c.header)].map((h, i) => (
              <th key={h} className={cn("sticky top-0 z-10 whitespace-nowrap border-b bg-muted px-2 py-2 text-left font-medium", i > 0 && columns[i - 1]?.className?.includes("text-right") && "text-right")}>
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 && empty ? (
            <tr>
              <td colSpan={columns.length + 1} className="px-2 py-6 text-center text-muted-foreground">
                {empty}
              </td>
            </tr>
          ) : (
            rows.map((row, i) => (
              <tr key={i} className="border-b last:border-0">
                <td className="px-2 py-1.5 text-muted-foreground">{i + 1}</td>
                {columns.map((c) => (
                  <td key={c.header} className={cn("px-2 py-1.5", c.className)}>
                    {c.cell(row)}
                  </td>
                ))}
              </tr>
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}

/** A text cell: "—" when missing. */
export const textOrDash = (v: unknown): string => (typeof v === "string" && v.trim() !== "" ? v : "—");

/** A day as the shell writes dates; "-" when missing. */
export const dayCell = (v: unknown): string => formatDate(typeof v === "string" ? v.slice(0, 10) : null);

/** The payment method: "Transfer" (blue), "Tunai" (green), the text itself, or "—". */
export function MetodeBadge({ metode }: { metode: string | null | undefined }) {
  const m = (metode ?? "").toLowerCase();
  if (m === "transfer") return <Tag tone="blue">Transfer</Tag>;
  if (m === "cash") return <Tag tone="green">Tunai</Tag>;
  return <span>{metode ? metode : "—"}</span>;
}
