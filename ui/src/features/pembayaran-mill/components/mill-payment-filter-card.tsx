import { useQueryClient } from "@tanstack/react-query";
import { RefreshCwIcon, RotateCcwIcon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { DateField, MonthField } from "@/components/ui/date-field";
import { useActiveMills, useCompanies } from "../api/queries";
import { presetRanges, type MillPaymentFilterState } from "../hooks/use-mill-payment-filter";
import { formatPeriodLabel } from "../lib/figures";

const REFRESHED = [
  "perusahaan-pts",
  "tagihan-mill",
  "tagihan-mill-rincian",
  "mill-payment-pool",
  "mill-payments",
  "mill-payment-pool-auto-preview",
  "laporan-checklist-pembayaran",
  "berita-acaras-for-link-api",
  "reflas",
];

const ALL_MILLS = "__all__";
const ALL_YEARS = "__all__";

// The year the range covers whole, "Semua tahun" without dates, else none: after a preset the
// same year can be chosen again.
function yearShown(from: string, to: string): string {
  if (!from && !to) return ALL_YEARS;
  const y = from.slice(0, 4);
  return from === `${y}-01-01` && to === `${y}-12-31` ? y : "";
}


/** The company, its mill and the period of the mill payment screens. */
export function MillPaymentFilterCard({ state }: { state: MillPaymentFilterState }) {
  const { filter, setPt, setMill, setRange, setYear, reset } = state;
  const client = useQueryClient();
  const companies = useCompanies();
  const mills = useActiveMills();
  const ptMills = (mills.data ?? []).filter((m) => m.ptId === filter.ptId).sort((a, b) => a.nama.localeCompare(b.nama));
  const year = new Date().getFullYear();
  const presets = presetRanges();
  const [jumpMonth, setJumpMonth] = useState("");

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-1">
          Filter
          <InfoPopover
            title="Filter Pembayaran Mill"
            align="start"
            sections={[
              { label: "Entitas", body: "Pilih PT (wajib). Mill opsional: kosongkan untuk semua mill milik PT itu." },
              { label: "Periode", body: "Rentang tanggal reflas yang ditagih. Pakai preset, lompat ke bulan, atau pilih tahun." },
              { label: "PPN / PPH", body: "Tagihan ikut tarif tersimpan di tiap BA; reflas tanpa BA pakai tarif master PPN/PPH Mill (default 11% / 0,25%)." },
            ]}
          />
        </CardTitle>
      </CardHeader>
      <CardContent className="space-y-4">
        <div className="grid gap-4 md:grid-cols-2">
          <SearchableSelect
            label="PT *"
            items={companies.data ?? []}
            value={filter.ptId}
            onSelect={(id) => setPt(id ?? "")}
            placeholder="Pilih PT..."
            searchPlaceholder="Cari PT..."
            emptyMessage="Tidak ada PT ditemukan."
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          <div className="flex flex-col gap-2">
            <Label>Mill (opsional)</Label>
            <Select value={filter.millId || ALL_MILLS} onValueChange={(v) => setMill(v === ALL_MILLS ? "" : v)} disabled={!filter.ptId}>
              <SelectTrigger className="w-full" aria-label="Mill (opsional)">
                <SelectValue placeholder={filter.ptId ? "Semua mill" : "Pilih PT dulu"} />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL_MILLS}>Semua mill</SelectItem>
                {ptMills.map((m) => (
                  <SelectItem key={m.id} value={m.id}>{`${m.kode} — ${m.nama}`}</SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        </div>
        <div className="space-y-2">
          <div className="flex items-center gap-2">
            <Label>Periode</Label>
            <Badge variant="secondary" data-testid="periode-badge">
              {formatPeriodLabel(filter.tanggalFrom, filter.tanggalTo)}
            </Badge>
          </div>
          <div className="flex flex-wrap gap-2">
            {presets.map((p) => (
              <Button
                key={p.label}
                type="button"
                size="sm"
                variant={filter.tanggalFrom === p.from && filter.tanggalTo === p.to ? "default" : "outline"}
                onClick={() => setRange(p.from, p.to)}
              >
                {p.label}
              </Button>
            ))}
          </div>
          <div className="grid gap-3 md:grid-cols-4">
            <div className="flex flex-col gap-1">
              <Label htmlFor="mp-from">Tanggal dari</Label>
              <DateField id="mp-from" value={filter.tanggalFrom} onChange={(v) => setRange(v, filter.tanggalTo)} />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="mp-to">Tanggal sampai</Label>
              <DateField id="mp-to" value={filter.tanggalTo} onChange={(v) => setRange(filter.tanggalFrom, v)} />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="mp-month">Lompat ke bulan</Label>
              <MonthField
                id="mp-month"
                value={jumpMonth}
                onChange={(month) => {
                  setJumpMonth(month);
                  const [y, m] = month.split("-").map(Number);
                  if (!y || !m) return;
                  const last = new Date(y, m, 0).getDate();
                  const mm = String(m).padStart(2, "0");
                  setRange(`${y}-${mm}-01`, `${y}-${mm}-${String(last).padStart(2, "0")}`);
                }}
              />
            </div>
            <div className="flex flex-col gap-1">
              <Label>Lompat ke tahun</Label>
              <Select value={yearShown(filter.tanggalFrom, filter.tanggalTo)} onValueChange={(v) => setYear(v === ALL_YEARS ? null : Number(v))}>
                <SelectTrigger className="w-full" aria-label="Lompat ke tahun">
                  <SelectValue placeholder="Pilih tahun" />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value={ALL_YEARS}>Semua tahun</SelectItem>
                  {[year, year - 1, year - 2].map((y) => (
                    <SelectItem key={y} value={String(y)}>
                      {y}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </div>
          </div>
        </div>
        <div className="flex gap-2">
          <Button
            type="button"
            variant="outline"
            onClick={() => {
              for (const key of REFRESHED) void client.invalidateQueries({ queryKey: [key] });
            }}
          >
            <RefreshCwIcon />
            Refresh
          </Button>
          <Button type="button" variant="ghost" onClick={reset}>
            <RotateCcwIcon />
            Reset
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
