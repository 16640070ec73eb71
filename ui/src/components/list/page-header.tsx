import type * as React from "react";
import { PlusIcon } from "lucide-react";
import { PermissionGuard } from "@/components/permission/permission-guard";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";

export interface HelpSection {
  label: string;
  body: React.ReactNode;
}

/** Title with its help, the line under it, and the add button for those allowed to add. */
export function ListPageHeader({
  title,
  subtitle,
  helpTitle,
  help,
  addLabel,
  addPermission,
  onAdd,
}: {
  title: string;
  subtitle: string;
  helpTitle: string;
  help: HelpSection[];
  addLabel: string;
  addPermission: string;
  onAdd: () => void;
}) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
          <InfoPopover title={helpTitle} sections={help} align="start" />
        </div>
        <p className="text-sm text-muted-foreground">{subtitle}</p>
      </div>
      <PermissionGuard permission={addPermission}>
        <Button onClick={onAdd}>
          <PlusIcon />
          {addLabel}
        </Button>
      </PermissionGuard>
    </div>
  );
}

export function HelpList({ items }: { items: string[] }) {
  return (
    <ul className="list-disc space-y-0.5 pl-4">
      {items.map((t) => (
        <li key={t}>{t}</li>
      ))}
    </ul>
  );
}

export function Dash({ value }: { value: unknown }) {
  return <>{typeof value === "string" && value.trim() !== "" ? value : typeof value === "number" ? String(value) : "-"}</>;
}
