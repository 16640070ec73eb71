import { StatusBadge } from "@/components/form/status-badge";

export function NotaStatusBadge({ status, className }: { status: string; className?: string }) {
  return <StatusBadge of="nota" status={status} className={className} />;
}
