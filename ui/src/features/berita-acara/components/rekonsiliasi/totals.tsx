import { formatCurrency, terbilang } from "@/lib/format";
import { percentText } from "../../lib/rekonsiliasi-rules";

export interface BaTotals {
  dpp?: number | null;
  ppn?: number | null;
  pph?: number | null;
  totalTagihan?: number | null;
  ppnPercent?: number | null;
  pphPercent?: number | null;
}

const num = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** "Total Tagihan (DPP + PPN − PPH)": the three rows when the BA has its figures, else the total only. */
export function TotalsBox({ ba }: { ba: BaTotals }) {
  const total = num(ba.totalTagihan) ? ba.totalTagihan : 0;
  const full = num(ba.dpp) && num(ba.ppn) && num(ba.pph) && (ba.dpp > 0 || ba.ppn > 0 || ba.pph > 0 || total > 0);
  return (
    <div className="rounded-md border bg-muted/30 p-3 text-sm" data-testid="totals-box">
      <div className="mb-1 text-xs font-medium text-muted-foreground">Total Tagihan (DPP + PPN − PPH)</div>
      {full && (
        <>
          <Line label="DPP" value={formatCurrency(ba.dpp as number)} />
          <Line label={`PPN (${ba.ppnPercent ?? 11}%)`} value={formatCurrency(ba.ppn as number)} />
          <Line label={`PPH (${percentText(ba.pphPercent ?? 0.25)}%)`} value={`- ${formatCurrency(ba.pph as number)}`} />
        </>
      )}
      <Line label="Total Tagihan" value={formatCurrency(total)} bold />
      {total > 0 && <div className="mt-1 text-xs italic text-muted-foreground">Terbilang: {terbilang(Math.round(total))}</div>}
    </div>
  );
}

function Line({ label, value, bold }: { label: string; value: string; bold?: boolean }) {
  return (
    <div className={bold ? "flex justify-between border-t pt-1 font-bold" : "flex justify-between"}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}
