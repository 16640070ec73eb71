import { Badge } from "@/components/ui/badge";
import { statusLook, type StatusKindName } from "@/lib/status";
import { cn } from "@/lib/utils";

/** A record's status as the label table shows it. */
export function StatusBadge({ of, status, className }: { of: StatusKindName; status: string | null | undefined; className?: string }) {
  const look = statusLook(of, status);
  return (
    <Badge variant="outline" data-status={status ?? undefined} className={cn(look.className, className)}>
      {look.label}
    </Badge>
  );
}

/** A master record's "Aktif" / "Tidak Aktif". */
export function ActiveBadge({ active }: { active: boolean | number | null | undefined }) {
  return <StatusBadge of="record" status={active === false ? "tidak_aktif" : "aktif"} />;
}
