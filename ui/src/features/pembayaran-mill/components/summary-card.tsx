import { useQuery } from "@tanstack/react-query";
import { AlertTriangleIcon } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Card, CardContent } from "@/components/ui/card";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { cn } from "@/lib/utils";
import { formatRatePercent, latestRateByMill, millPajakRateKeys, millPajakRateService, percentValue } from "@/entities/mill-pajak-rate/api";
import { millPaymentService } from "../api/mill-payment-service";
import { billingParams, useActiveMills, usePool, useTagihanMill, useTagihanMillRincian } from "../api/queries";
import type { MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { billingGroups, summaryFigures } from "../lib/figures";

const RATE_TOOLTIP = "Tarif efektif terbaru dari master PPN/PPH Mill (acuan input BA). Tagihan aktual ikut tarif tersimpan di tiap BA.";

function Figure({ label, value, tone }: { label: string; value: number; tone?: string }) {
  return (
    <div className="rounded-md border p-3">
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className={cn("text-lg font-bold", tone)} data-testid={`summary-${label}`}>
        {formatCurrency(value)}
      </div>
    </div>
  );
}

function PartBox({ title, hint, tagihan, dibayar, sisa, tooltip }: { title: string; hint: string; tagihan: number; dibayar: number; sisa: number; tooltip?: string }) {
  const body = (
    <div className="rounded-md border p-3">
      <div className="text-sm font-semibold">{title}</div>
      <div className="text-xs text-muted-foreground">{hint}</div>
      <div className="mt-1 font-bold">{formatCurrency(tagihan)}</div>
      <div className="text-xs">{`dibayar ${formatCurrency(dibayar)} · ${tagihan > 0 && sisa === 0 ? "lunas" : `sisa ${formatCurrency(sisa)}`}`}</div>
    </div>
  );
  if (!tooltip) return body;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{body}</TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
}

/** The company's billing in figures, its two parts, the groups of reflas and the pool. */
export function SummaryCard({ filter }: { filter: MillPaymentFilter }) {
  const params = billingParams(filter);
  const summary = useTagihanMill(params);
  const detail = useTagihanMillRincian(params);
  const pool = usePool(filter.ptId, filter.millId);
  const poolSisa = pool.data?.poolSisa ?? 0;
  const preview = useQuery({
    queryKey: ["mill-payment-pool-auto-preview", filter.ptId, filter.millId || "all", "keduanya"],
    queryFn: () => millPaymentService.previewAutoAllocatePool(filter.ptId, filter.millId || null, "keduanya"),
    enabled: filter.ptId !== "" && poolSisa > 0,
  });
  const mills = useActiveMills(100);
  const rates = useQuery({ queryKey: millPajakRateKeys.latestByMill, queryFn: () => millPajakRateService.getList({ limit: 500 }) });

  const s = summary.data;
  const f = summaryFigures(s, detail.data);
  const groups = billingGroups(detail.data, pool.data);
  const latest = latestRateByMill(rates.data?.data ?? [], toCalendarDay(new Date()));
  const ptMills = (mills.data ?? []).filter((m) => m.ptId === filter.ptId);
  const ppnHint =
    ptMills.length === 0
      ? "pajak pertambahan nilai"
      : ptMills
          .map((m) => {
            const r = latest.get(m.id);
            const p = percentValue(r?.ppnPercent);
            const q = percentValue(r?.pphPercent);
            return r && p !== null && q !== null ? `${m.kode} PPN ${formatRatePercent(p)}% · PPH ${formatRatePercent(q)}%` : `${m.kode} tarif default`;
          })
          .join(" · ");

  return (
    <Card>
      <CardContent className="space-y-4">
        <div className="grid gap-3 sm:grid-cols-3">
          <Figure label="Total Tagihan" value={f.totalTagihan} />
          <Figure label="Total Dibayar" value={f.totalDibayar} />
          <Figure label="Sisa Tagihan" value={f.sisa} tone={f.sisa > 0 ? "text-amber-600" : "text-green-600"} />
        </div>
        {((s?.tagihanTbs ?? 0) > 0 || (s?.tagihanPpn ?? 0) > 0) && (
          <div className="grid gap-3 sm:grid-cols-2">
            <PartBox title="Buah/TBS" hint="DPP − PPH · semua jenis buah" tagihan={s?.tagihanTbs ?? 0} dibayar={s?.dibayarTbs ?? 0} sisa={s?.sisaTbs ?? 0} />
            <PartBox title="PPN" hint={ppnHint} tagihan={s?.tagihanPpn ?? 0} dibayar={s?.dibayarPpn ?? 0} sisa={s?.sisaPpn ?? 0} tooltip={RATE_TOOLTIP} />
          </div>
        )}
        <div className="space-y-2">
          <div className="text-sm font-semibold">Kelompok tagihan</div>
          <div className="grid gap-3 sm:grid-cols-2">
            <div className="rounded-md border p-3" data-testid="group-ber-ba">
              <div className="flex items-center justify-between">
                <span className="font-medium">Ber-BA</span>
                <Badge variant="secondary">{groups.berBa.badge}</Badge>
              </div>
              <div className="text-xs text-muted-foreground">tarif ikut BA</div>
              <div className="text-sm">{`${groups.berBa.count} reflas · ${formatCurrency(groups.berBa.sum)}`}</div>
            </div>
            <div className="rounded-md border p-3" data-testid="group-tanpa-ba">
              <div className="flex items-center justify-between">
                <span className="font-medium">Tanpa BA</span>
                {groups.tanpaBa.count > 0 && <Badge variant="outline">tarif sementara</Badge>}
              </div>
              <div className="text-xs text-muted-foreground">tarif master/default</div>
              <div className="text-sm">{`${groups.tanpaBa.count} reflas · ${formatCurrency(groups.tanpaBa.sum)}`}</div>
            </div>
          </div>
        </div>
        <div className="text-sm" data-testid="saldo-pool-line">
          {`Saldo pool ${formatCurrency(poolSisa)} · ${poolSisa > 0 ? (preview.data?.baCount ?? 0) : 0} BA siap dialokasi`}
        </div>
        {groups.tanpaBa.count > 0 && (
          <div className="flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
            <AlertTriangleIcon className="mt-0.5 size-4 shrink-0" />
            {`${groups.tanpaBa.count} reflas belum punya BA — tarifnya pakai master/default (${formatCurrency(groups.tanpaBa.sum)}). Buatkan BA agar tarif final & bisa dialokasi dari pool.`}
          </div>
        )}
      </CardContent>
    </Card>
  );
}
