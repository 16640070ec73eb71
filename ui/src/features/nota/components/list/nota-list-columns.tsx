import type { ListColumn } from "@/components/list/list-table";
import { Badge } from "@/components/ui/badge";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import type { Nota } from "../../api/types";
import { jumlahReflas, sisaTagihan } from "../../lib/list-rules";
import { NotaStatusBadge } from "../nota-status-badge";

function SisaCell({ nota }: { nota: Nota }) {
  const s = sisaTagihan(nota);
  if (s.kind === "lunas") return <span className="font-medium text-green-600">Lunas ✓</span>;
  if (s.kind === "none") return <span className="text-muted-foreground">—</span>;
  return <span className={cn("font-medium", s.amount > 0 ? "text-orange-600" : "text-green-600")}>{formatCurrency(s.amount)}</span>;
}

function PrintCell({ printedAt }: { printedAt?: string | null }) {
  if (!printedAt) return <Badge variant="outline">Belum print</Badge>;
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Badge variant="outline" className="border-green-600 text-green-700">
          Sudah print
        </Badge>
      </TooltipTrigger>
      <TooltipContent>{formatDate(printedAt, "dd MMM yyyy HH:mm")}</TooltipContent>
    </Tooltip>
  );
}

export const NOTA_COLUMNS: ListColumn<Nota>[] = [
  {
    header: "No Nota",
    cell: (n) => (
      <span className="flex flex-wrap items-center gap-2 font-medium">
        {n.noNota}
        {!n.fotoNota && (
          <Badge variant="outline" className="border-orange-400 text-orange-600">
            Belum ada foto
          </Badge>
        )}
      </span>
    ),
  },
  { header: "Tanggal", cell: (n) => formatCalendarDay(n.tanggalNota) },
  { header: "Relasi", cell: (n) => n.supplier?.nama || "-" },
  { header: "Jumlah Reflas", cell: (n) => jumlahReflas(n) ?? "—", className: "text-center" },
  { header: "Total (asli)", cell: (n) => <span className="text-muted-foreground">{formatCurrency(n.totalNilaiReflas ?? 0)}</span> },
  {
    header: "Total Tagihan",
    cell: (n) =>
      typeof n.totalHarusBayar === "number" && Number.isFinite(n.totalHarusBayar) ? (
        <span className="font-semibold">{formatCurrency(n.totalHarusBayar)}</span>
      ) : (
        "—"
      ),
  },
  { header: "Sisa Tagihan", cell: (n) => <SisaCell nota={n} /> },
  { header: "Status", cell: (n) => <NotaStatusBadge status={n.status} /> },
  { header: "Print", cell: (n) => <PrintCell printedAt={n.printedAt} /> },
];
