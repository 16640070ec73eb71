import { Fragment } from "react";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCalendarDay } from "@/lib/calendar-day";
import type { TagihanPerMill } from "@/lib/laporan-billing-types";
import { decimal3, impliedPrice, percentPlain, rupiahNearest } from "../lib/figures";
import { formatCurrency } from "@/lib/format";


/**
 * The reflas billed per mill with each mill's subtotal. `withBa` adds the BA column and the
 * mill's own rates in its heading; else the headers carry the report's rates.
 */
export function BillingTable({
  mills,
  withBa,
  ppnPercent,
  pphPercent,
  height = 320,
}: {
  mills: TagihanPerMill[];
  withBa: boolean;
  ppnPercent?: number;
  pphPercent?: number;
  height?: number;
}) {
  const span = withBa ? 9 : 8;
  return (
    <div className="overflow-auto rounded-md border" style={{ maxHeight: height }} data-testid="billing-table">
      <Table>
        <TableHeader className="sticky top-0 bg-background">
          <TableRow>
            <TableHead>No Reflas</TableHead>
            <TableHead>Tanggal</TableHead>
            {withBa && <TableHead>No BA</TableHead>}
            <TableHead className="text-right">Netto</TableHead>
            <TableHead className="text-right">Hrg Kontrak</TableHead>
            <TableHead className="text-right">DPP</TableHead>
            <TableHead className="text-right">{withBa ? "PPN" : `PPN ${percentPlain(ppnPercent ?? 11)}%`}</TableHead>
            <TableHead className="text-right">{withBa ? "PPH" : `PPH ${percentPlain(pphPercent ?? 0.25)}%`}</TableHead>
            <TableHead className="text-right">Jml Tagihan</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {mills.map((m) => (
            <Fragment key={m.millId ?? m.millKode}>
              {withBa && (
                <TableRow className="bg-muted/50">
                  <TableCell colSpan={span} className="font-semibold">
                    {`${m.millKode ?? ""} ${m.millNama ?? ""} · PPN ${percentPlain(m.ppnPercent)}% · PPH ${percentPlain(m.pphPercent)}%`}
                    {m.rateMixed ? " (campuran — lihat per baris)" : ""}
                  </TableCell>
                </TableRow>
              )}
              {(m.items ?? []).map((it, i) => (
                <TableRow key={`${it.noReflas}-${i}`}>
                  <TableCell>{it.noReflas ?? "-"}</TableCell>
                  <TableCell>{formatCalendarDay(it.tanggal, "dd MMM")}</TableCell>
                  {withBa && <TableCell>{it.beritaAcaraId ? it.beritaAcaraId.slice(0, 8) : "—"}</TableCell>}
                  <TableCell className="text-right">{decimal3(it.netto)}</TableCell>
                  <TableCell className="text-right">{rupiahNearest(impliedPrice(it.dpp, it.netto))}</TableCell>
                  <TableCell className="text-right">{decimal3(it.dpp)}</TableCell>
                  <TableCell className="text-right">{rupiahNearest(it.ppn)}</TableCell>
                  <TableCell className="text-right">{rupiahNearest(it.pph)}</TableCell>
                  <TableCell className="text-right">{rupiahNearest(it.totalTagihan)}</TableCell>
                </TableRow>
              ))}
              <TableRow className="font-semibold">
                <TableCell colSpan={span - 4}>{`Subtotal ${m.millKode ?? ""} ${m.millNama ?? ""}`}</TableCell>
                <TableCell className="text-right">{rupiahNearest(m.subTotalDpp)}</TableCell>
                <TableCell className="text-right">{rupiahNearest(m.subTotalPpn)}</TableCell>
                <TableCell className="text-right">{rupiahNearest(m.subTotalPph)}</TableCell>
                <TableCell className="text-right">{rupiahNearest(m.subTotalTagihan)}</TableCell>
              </TableRow>
            </Fragment>
          ))}
        </TableBody>
      </Table>
    </div>
  );
}

export function PaymentLines({ history }: { history: { tanggal?: string; sumber?: string; jumlah?: number; keterangan?: string | null }[] }) {
  if (history.length === 0) return null;
  return (
    <div className="space-y-1 text-sm">
      <p className="font-medium">Yang sudah dibayar:</p>
      {history.map((h, i) => {
        return (
          <p key={`${h.tanggal}-${i}`}>
            {`${formatCalendarDay(h.tanggal, "dd MMM yyyy")} — ${h.sumber ?? ""}: ${formatCurrency(h.jumlah)}`}
            {h.keterangan ? ` (${h.keterangan})` : ""}
          </p>
        );
      })}
    </div>
  );
}
