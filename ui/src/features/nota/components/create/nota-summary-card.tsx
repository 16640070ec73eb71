import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { formatCurrency } from "@/lib/format";
import type { PotonganValues } from "../../lib/create-nota-form";
import { PotonganActions } from "./potongan-card";

export interface NotaSummaryCardProps {
  totalNilaiReflas: number;
  totalPotongan: number;
  totalHarusBayar: number;
  potongan: PotonganValues[];
  onEdit: (index: number) => void;
  onRemove: (index: number) => void;
}

export function NotaSummaryCard({ totalNilaiReflas, totalPotongan, totalHarusBayar, potongan, onEdit, onRemove }: NotaSummaryCardProps) {
  return (
    <Card data-testid="nota-summary">
      <CardHeader>
        <CardTitle>Ringkasan</CardTitle>
      </CardHeader>
      <CardContent className="grid gap-3 text-sm">
        <div className="flex justify-between">
          <span>Total Nilai Reflas:</span>
          <span className="font-semibold" data-testid="summary-total-nilai">
            {formatCurrency(totalNilaiReflas)}
          </span>
        </div>
        {potongan.length > 0 && (
          <div className="grid gap-2 rounded-md border bg-muted/40 p-3">
            <div className="font-medium">Rincian Potongan:</div>
            <ol className="grid gap-1">
              {potongan.map((p, i) => (
                <li key={i} className="flex items-center justify-between gap-2">
                  <span>
                    {i + 1}. {p.jenisPotongan} - {formatCurrency(p.nominal)}
                  </span>
                  <PotonganActions onEdit={() => onEdit(i)} onRemove={() => onRemove(i)} />
                </li>
              ))}
            </ol>
            <div className="flex justify-between border-t pt-2 font-semibold">
              <span>TOTAL POTONGAN:</span>
              <span data-testid="summary-total-potongan">{formatCurrency(totalPotongan)}</span>
            </div>
          </div>
        )}
        <div className="flex items-center justify-between border-t pt-3">
          <span className="font-medium">Total Harus Bayar:</span>
          <span className="text-2xl font-bold" data-testid="summary-total-bayar">
            {formatCurrency(totalHarusBayar)}
          </span>
        </div>
      </CardContent>
    </Card>
  );
}
