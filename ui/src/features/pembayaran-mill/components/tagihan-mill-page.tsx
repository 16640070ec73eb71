import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { AlertTriangleIcon, FileTextIcon } from "lucide-react";
import { useState } from "react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { formatCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { saveExportedFile } from "@/lib/export";
import { formatCurrency } from "@/lib/format";
import { laporanService } from "@/lib/laporan-service";
import type { TagihanMillRincian } from "@/lib/laporan-billing-types";
import { toast } from "@/lib/toast";
import { useCompanies } from "../api/queries";
import { billingPdfFileName, buildBillingPdf } from "../lib/billing-pdf";
import { impliedPrice, rupiahNearest as formatAngka } from "../lib/figures";
import {
  DEFAULT_PPH_PERCENT,
  DEFAULT_PPN_PERCENT,
  acceptPercent,
  allItems,
  groupedAsIs,
  tagihanDates,
  tagihanYearOptions,
  unreconciledCount,
} from "../lib/tagihan-mill-rules";

const ALL_YEARS = "semua";

/** What a company's mills still owe for delivered reflas, and its statement as a PDF. */
export function TagihanMillPage() {
  const client = useQueryClient();
  const [ptId, setPtId] = useState<string | undefined>();
  const [tahun, setTahun] = useState<number | null>(() => new Date().getFullYear());
  const [ppnPercent, setPpn] = useState(DEFAULT_PPN_PERCENT);
  const [pphPercent, setPph] = useState(DEFAULT_PPH_PERCENT);
  const [exporting, setExporting] = useState(false);

  const companies = useCompanies();
  const dates = tagihanDates(tahun);
  const params = { ptId: ptId ?? "", ...dates, ppnPercent, pphPercent };
  const summary = useQuery({
    queryKey: ["tagihan-mill", params],
    queryFn: () => laporanService.getTagihanMill(params),
    enabled: !!ptId,
    staleTime: 0,
    refetchOnMount: "always",
  });
  const rincian = useQuery({
    queryKey: ["tagihan-mill-rincian", ptId, tahun, ppnPercent, pphPercent],
    queryFn: () => laporanService.getTagihanMillRincian(params),
    enabled: !!ptId,
    staleTime: 0,
    refetchOnMount: "always",
  });
  const chosen = companies.data?.find((p) => p.id === ptId);
  const s = summary.data;
  const r = rincian.data;
  const items = allItems(r);
  const mills = Array.isArray(r?.rincianPerMill) ? r.rincianPerMill : [];
  const history = Array.isArray(r?.historyPembayaran) ? r.historyPembayaran : [];
  const totalTagihan = s?.totalTagihan ?? r?.grandTotalTagihan ?? 0;
  const totalDibayar = r?.totalDibayar ?? s?.totalDibayar ?? 0;
  const sisa = s?.sisa ?? 0;
  const ppnShown = r?.ppnPercent ?? ppnPercent;
  const pphShown = r?.pphPercent ?? pphPercent;

  // The PDF covers the whole company: every period, and the remainder of that same detail.
  const exportPdf = async () => {
    if (!ptId || !s) return;
    setExporting(true);
    try {
      let whole: TagihanMillRincian;
      try {
        whole = await client.fetchQuery({
          queryKey: ["tagihan-mill-rincian", ptId, "pdf", ppnPercent, pphPercent],
          queryFn: () => laporanService.getTagihanMillRincian({ ptId, ppnPercent, pphPercent }),
          staleTime: 0,
        });
      } catch (error) {
        console.error("[TAGIHAN-MILL] rincian for the PDF:", getErrorMessage(error));
        return;
      }
      let bytes: Uint8Array;
      try {
        // Asked without dates, the detail covers every period, whatever span its rows have.
        bytes = await buildBillingPdf({ ...whole, periodeFrom: null, periodeTo: null }, { variant: "tagihan-mill" });
      } catch (error) {
        console.error("[TAGIHAN-MILL] building the PDF:", error);
        toast.error("Gagal export PDF");
        return;
      }
      await saveExportedFile(bytes, billingPdfFileName(whole.ptNama ?? chosen?.nama), "pdf");
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="flex flex-col gap-6" data-testid="tagihan-mill-page">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Tagihan Reflas</h1>
          <p className="text-sm text-muted-foreground">PT yang memiliki tagihan aktif. Pilih PT untuk lihat rincian.</p>
        </div>
        {ptId && s && items.length > 0 && (
          <Button onClick={() => void exportPdf()} disabled={exporting}>
            <FileTextIcon /> Export PDF
          </Button>
        )}
      </div>

      <Card>
        <CardHeader>
          <CardTitle>Filter</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-2 lg:grid-cols-4">
          <SearchableSelect<Perusahaan>
            label="PT"
            items={companies.data ?? []}
            value={ptId}
            onSelect={setPtId}
            placeholder="Pilih PT..."
            searchPlaceholder="Cari PT..."
            emptyMessage="Tidak ada PT ditemukan."
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          <div className="flex flex-col gap-2">
            <Label>Tahun</Label>
            <Select value={tahun === null ? ALL_YEARS : String(tahun)} onValueChange={(v) => setTahun(v === ALL_YEARS ? null : Number(v))}>
              <SelectTrigger className="w-full" data-testid="tagihan-tahun">
                <SelectValue placeholder="Pilih tahun" />
              </SelectTrigger>
              <SelectContent>
                {tagihanYearOptions().map((y) => (
                  <SelectItem key={y ?? ALL_YEARS} value={y === null ? ALL_YEARS : String(y)}>
                    {y === null ? "Semua tahun" : String(y)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
            <p className="text-xs text-muted-foreground">Reflas &amp; pembayaran (paid_by_mill false + sisa modal) per tahun.</p>
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor="tagihan-ppn">PPN (%) — custom untuk perhitungan tagihan</Label>
            <Input
              id="tagihan-ppn"
              type="number"
              step={0.5}
              min={0}
              max={100}
              placeholder="11"
              value={ppnPercent}
              onChange={(e) => setPpn((prev) => acceptPercent(e.target.value, prev))}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor="tagihan-pph">PPH (%) — custom untuk perhitungan tagihan</Label>
            <Input
              id="tagihan-pph"
              type="number"
              step={0.01}
              min={0}
              max={100}
              placeholder="0.25"
              value={pphPercent}
              onChange={(e) => setPph((prev) => acceptPercent(e.target.value, prev))}
            />
          </div>
        </CardContent>
      </Card>

      {ptId && summary.isLoading && <p className="text-sm text-muted-foreground">Memuat ringkasan tagihan…</p>}
      {ptId && summary.isError && (
        <div className="flex flex-wrap items-center gap-3 text-sm text-destructive">
          <span>
            Gagal memuat data tagihan.
            {summary.error?.message ? ` (${summary.error.message})` : ""}
          </span>
          <Button variant="outline" size="sm" onClick={() => void summary.refetch()}>
            Coba lagi
          </Button>
        </div>
      )}

      {ptId && s && (
        <Card>
          <CardHeader>
            <CardTitle>Ringkasan Tagihan</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            {rincian.isLoading && <p className="text-sm text-muted-foreground">Memuat rincian tagihan…</p>}
            {r && items.length === 0 && <p className="text-sm">Semua tagihan sudah dibayar untuk PT ini.</p>}
            {r && items.length > 0 && (
              <>
                <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4" data-testid="tagihan-figures">
                  <Figure label="PT" value={s.ptNama ?? "-"} />
                  <Figure label="Total Tagihan (DPP+PPN-PPH)" value={formatCurrency(totalTagihan)} />
                  <Figure label="Total Dibayar" value={formatCurrency(totalDibayar)} />
                  <Figure label="Sisa Tagihan" value={formatCurrency(sisa)} />
                </div>
                <p className="text-sm">
                  {`Semua tagihan belum dibayar: ${items.length} reflas | Total Tagihan Rp ${groupedAsIs(totalTagihan)} | Dibayar Rp ${groupedAsIs(r.totalDibayar ?? 0)} | Sisa: Rp ${groupedAsIs(sisa)}`}
                </p>
                <p className="text-xs text-muted-foreground">
                  Lunas jika total tagihan (DPP+PPN-PPH) terbayar. PT kadang transfer DPP saja atau termasuk pajak.
                </p>
                {unreconciledCount(r) > 0 && (
                  <Alert className="border-amber-300 bg-amber-50 text-amber-900" data-testid="tagihan-perhatian">
                    <AlertTriangleIcon />
                    <AlertTitle>Perhatian</AlertTitle>
                    <AlertDescription className="text-amber-900">
                      <p>
                        Ada reflas yang belum direkonsiliasi (belum ada BA). Harap lakukan rekonsiliasi jika BA sudah diterima dari PT. Ceklis
                        pembayaran hanya untuk transfer langsung oleh PT tanpa BA.
                      </p>
                      <p>
                        Harap lakukan checklist pembayaran di menu <strong>Lap. Checklist Pembayaran</strong>.
                      </p>
                      <Button asChild variant="outline" size="sm">
                        <Link to="/laporan/checklist-pembayaran">Ceklis Pembayaran → Lap. Checklist Pembayaran</Link>
                      </Button>
                    </AlertDescription>
                  </Alert>
                )}
                {mills.length === 0 ? (
                  <p className="text-sm text-muted-foreground">Tidak ada data reflas untuk periode ini.</p>
                ) : (
                  <div className="h-[320px] overflow-auto rounded-md border">
                    <table className="w-full text-xs" data-testid="tagihan-table">
                      <thead className="sticky top-0 bg-muted">
                        <tr>
                          {["No Reflas", "Tanggal", "Netto", "Hrg Kontrak", "DPP", `PPN ${ppnShown}%`, `PPH ${pphShown}%`, "Jml Tagihan"].map((h) => (
                            <th key={h} className="whitespace-nowrap px-2 py-2 text-left font-semibold">
                              {h}
                            </th>
                          ))}
                        </tr>
                      </thead>
                      <tbody>
                        {mills.map((m) => [
                          ...(Array.isArray(m.items) ? m.items : []).map((i, k) => (
                            <tr key={`${m.millId}-${i.id ?? k}`} className="border-b">
                              <td className="px-2 py-1">{i.noReflas}</td>
                              <td className="px-2 py-1">{formatCalendarDay(i.tanggal, "dd MMM")}</td>
                              <td className="px-2 py-1 text-right">{formatAngka(i.netto)}</td>
                              <td className="px-2 py-1 text-right">{formatAngka(impliedPrice(i.dpp, i.netto))}</td>
                              <td className="px-2 py-1 text-right">{formatAngka(i.dpp)}</td>
                              <td className="px-2 py-1 text-right">{formatAngka(i.ppn)}</td>
                              <td className="px-2 py-1 text-right">{formatAngka(i.pph)}</td>
                              <td className="px-2 py-1 text-right">{formatAngka(i.totalTagihan)}</td>
                            </tr>
                          )),
                          <tr key={`${m.millId}-subtotal`} className="border-b bg-muted/50 font-semibold">
                            <td className="px-2 py-1" colSpan={4}>{`Subtotal ${m.millKode ?? ""} ${m.millNama ?? ""}`}</td>
                            <td className="px-2 py-1 text-right">{formatAngka(m.subTotalDpp)}</td>
                            <td className="px-2 py-1 text-right">{formatAngka(m.subTotalPpn)}</td>
                            <td className="px-2 py-1 text-right">{formatAngka(m.subTotalPph)}</td>
                            <td className="px-2 py-1 text-right">{formatAngka(m.subTotalTagihan)}</td>
                          </tr>,
                        ])}
                      </tbody>
                    </table>
                  </div>
                )}
                {history.length > 0 && (
                  <div className="text-sm">
                    <p className="font-medium">Yang sudah dibayar:</p>
                    <ul className="list-inside list-disc">
                      {history.map((h, k) => (
                        <li key={k}>
                          {`${formatCalendarDay(h.tanggal, "dd MMM yyyy")} — ${h.sumber ?? ""}: ${formatCurrency(h.jumlah)}`}
                          {h.keterangan ? ` (${h.keterangan})` : ""}
                        </li>
                      ))}
                    </ul>
                  </div>
                )}
              </>
            )}
          </CardContent>
        </Card>
      )}
    </div>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-md border p-3">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="text-lg font-semibold">{value}</p>
    </div>
  );
}
