import { Badge } from "@/components/ui/badge";
import { cn } from "@/lib/utils";
import { notaStatusLabel } from "../lib/labels";

const COLOURS: Record<string, string> = {
  draft: "bg-gray-500 text-white",
  validasi_1: "bg-blue-500 text-white",
  validasi_2: "bg-blue-500 text-white",
  siap_bayar: "bg-yellow-500 text-white",
  sebagian: "bg-orange-500 text-white",
  lunas: "bg-green-600 text-white",
  ditolak: "bg-red-600 text-white",
};

export function NotaStatusBadge({ status, className }: { status: string; className?: string }) {
  return (
    <Badge data-status={status} className={cn("border-transparent", COLOURS[status] ?? "bg-muted text-foreground", className)}>
      {notaStatusLabel(status)}
    </Badge>
  );
}
