import type * as React from "react";
import { InfoPopover } from "@/components/ui/composites";

/** A report's title with its help, the line under it, and its buttons at the right. */
export function ReportHeader({
  title,
  subtitle,
  help,
  actions,
}: {
  title: string;
  subtitle: string;
  help?: { title: string; sections: { label: string; body: React.ReactNode }[] };
  actions?: React.ReactNode;
}) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
          {help && <InfoPopover title={help.title} sections={help.sections} align="start" />}
        </div>
        <p className="text-sm text-muted-foreground">{subtitle}</p>
      </div>
      {actions && <div className="flex flex-wrap gap-2">{actions}</div>}
    </div>
  );
}
