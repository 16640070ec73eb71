import { useQuery } from "@tanstack/react-query";
import { FileSpreadsheetIcon, FileTextIcon } from "lucide-react";
import { useState } from "react";
import { LaporanApprovalControl } from "@/components/report-approval/laporan-approval-control";
import { reportApprovalService } from "@/components/report-approval/report-approval-service";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { MonthField } from "@/components/ui/date-field";
import { millApi } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import { perusahaanApi } from "@/entities/perusahaan/api";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { formatCalendarDay } from "@/lib/calendar-day";
import { laporanService } from "@/lib/laporan-service";
import { cn } from "@/lib/utils";
import { format } from "date-fns";
import { exportReport } from "../lib/export-action";
import { pdfBytes } from "../lib/pdf";
import { buildProduksiPdf, buildProduksiWorkbook, type ProduksiApproval } from "../lib/produksi-export";
import {
  formatWhole,
  monthRange,
  produksiFileName,
  statusBaRatio,
  sumOf,
  type LaporanProduksi,
  type ProduksiRow,
} from "../lib/produksi-rules";

const COLUMNS = [
  "NO",
  "No Reflas",
  "Tanggal",
  "Sopir",
  "Relasi",
  "Bruto",
  "Grad (%)",
  "Grad (Kg)",
  "Netto",
  "Hrg Kontrak",
  "DPP",
  "DPP Bay.",
  "PPN 11%",
  "PPH 0.25%",
  "Jml Tagihan",
  "Status BA",
  "Netto BA",
  "Selisih",
] as const;

// The first two columns stay in place while the table scrolls sideways.
const STICKY = ["sticky left-0 z-10 w-10 min-w-10 bg-background", "sticky left-10 z-10 bg-background"];

function useCompanies() {
  return useQuery({
    queryKey: ["perusahaan-pts", { isActive: true }],
    queryFn: async () => (await perusahaanApi.list({ isActive: true, limit: 5000 })).data,
  });
}

function useMillsOfCompany(ptId: string | undefined) {
  return useQuery({
    queryKey: ["mills", "by-pt", ptId],
    queryFn: async () => (await millApi.list({ isActive: true, limit: 500 })).data.filter((m) => m.ptId === ptId),
    enabled: !!ptId,
  });
}

/** The month's production report of one company and mill, its exports and its check mark. */
export function LaporanProduksiView() {
  const [ptId, setPtId] = useState<string | undefined>();
  const [pickedMill, setMillId] = useState<string | undefined>();
  const [bulan, setBulan] = useState(() => format(new Date(), "yyyy-MM"));
  const companies = useCompanies();
  const mills = useMillsOfCompany(ptId);
  const range = monthRange(bulan);

  // A company with one mill shows its report at once.
  const millList = mills.data;
  const millId = pickedMill ?? (ptId && millList?.length === 1 ? millList[0]!.id : undefined);

  const ready = !!ptId && !!millId && !!range;
  const report = useQuery({
    queryKey: ["laporan-produksi", ptId, millId, bulan],
    queryFn: () =>
      laporanService.getLaporanProduksi({ ptId: ptId!, tanggalFrom: range!.from, tanggalTo: range!.to, millId }) as Promise<LaporanProduksi>,
    enabled: ready,
    staleTime: 0,
    refetchOnMount: "always",
  });
  const data = ready ? report.data : undefined;
  const rows: ProduksiRow[] = Array.isArray(data?.rows) ? data.rows : [];
  const mill = millList?.find((m) => m.id === millId);
  const heading = mill?.kode || data?.ptNama || "";
  const approvalDate = `${bulan}-01`;

  const exportExcel = () =>
    data &&
    void exportReport("xlsx", produksiFileName(data.ptNama, "xlsx"), async () =>
      new Uint8Array(await (await buildProduksiWorkbook(data, heading)).xlsx.writeBuffer()),
    );
  const exportPdf = () =>
    data &&
    void exportReport("pdf", produksiFileName(data.ptNama, "pdf"), async () => {
      let approval: ProduksiApproval | null = null;
      try {
        approval = await reportApprovalService.getStatus({ jenisLaporan: "produksi", tanggalLaporan: approvalDate, referensiId: millId });
      } catch (error) {
        // The PDF goes out without its footer.
        console.error("[LAPORAN-PRODUKSI] approval status:", error);
      }
      return pdfBytes(await buildProduksiPdf(data, heading, approval));
    });

  return (
    <div className="flex flex-col gap-4" data-testid="laporan-produksi">
      <div className="flex flex-wrap items-center justify-between gap-3 print:hidden">
        <div>
          {ptId && millId && bulan && (
            <LaporanApprovalControl
              jenisLaporan="produksi"
              tanggalLaporan={approvalDate}
              referensiId={millId}
              label={`Laporan Produksi — ${heading} ${bulan}`}
            />
          )}
        </div>
        {ptId && millId && rows.length > 0 && (
          <div className="flex gap-2">
            <Button variant="outline" size="sm" onClick={exportExcel}>
              <FileSpreadsheetIcon /> Excel
            </Button>
            <Button variant="outline" size="sm" onClick={exportPdf}>
              <FileTextIcon /> PDF
            </Button>
          </div>
        )}
      </div>

      <Card>
        <CardHeader>
          <CardTitle>Filter</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-3">
          <SearchableSelect<Perusahaan>
            label="PT"
            items={companies.data ?? []}
            value={ptId}
            onSelect={(id) => {
              setPtId(id);
              setMillId(undefined);
            }}
            placeholder="Pilih PT..."
            searchPlaceholder="Cari PT..."
            emptyMessage="Tidak ada PT ditemukan."
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          <div className={cn(!ptId && "pointer-events-none opacity-50")} aria-disabled={!ptId}>
            <SearchableSelect<Mill>
              label="Mill / PKS"
              items={millList ?? []}
              value={millId}
              onSelect={setMillId}
              placeholder="Pilih Mill..."
              searchPlaceholder="Cari Mill..."
              emptyMessage="Tidak ada Mill ditemukan."
              itemKey={(m) => m.id}
              itemLabel={(m) => m.kode}
              itemSearchValue={(m) => `${m.kode} ${m.nama}`}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor="produksi-bulan">Bulan</Label>
            <MonthField id="produksi-bulan" value={bulan} onChange={setBulan} />
          </div>
        </CardContent>
      </Card>

      {ready && report.isLoading && <p className="text-sm text-muted-foreground">Memuat laporan produksi…</p>}
      {ptId && !millId && <p className="text-sm text-muted-foreground">Pilih Mill / PKS untuk menampilkan laporan produksi.</p>}
      {data && rows.length === 0 && <p className="text-sm text-muted-foreground">Tidak ada data reflas untuk periode ini.</p>}
      {data && rows.length > 0 && <ProduksiTable report={data} heading={heading} rows={rows} />}
    </div>
  );
}

function ProduksiTable({ report, heading, rows }: { report: LaporanProduksi; heading: string; rows: ProduksiRow[] }) {
  const cell = "whitespace-nowrap px-2 py-1 text-right tabular-nums";
  const text = "whitespace-nowrap px-2 py-1";
  return (
    <Card>
      <CardHeader>
        <CardTitle>{`Produksi — ${heading}`}</CardTitle>
        <CardDescription>
          {`${formatCalendarDay(report.periodeFrom, "dd MMM yyyy")} – ${formatCalendarDay(report.periodeTo, "dd MMM yyyy")}`}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div className="max-h-[520px] overflow-auto rounded-md border">
          <table className="w-full border-collapse text-xs" data-testid="produksi-table">
            <thead className="sticky top-0 z-20 bg-muted">
              <tr>
                {COLUMNS.map((c, i) => (
                  <th key={c} className={cn("whitespace-nowrap border-b px-2 py-2 text-left font-semibold", i < 2 && STICKY[i], i < 2 && "bg-muted")}>
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((r, index) => (
                <tr key={`${r.noReflas}-${index}`} className="border-b">
                  <td className={cn(text, STICKY[0])}>{r.no}</td>
                  <td className={cn(text, STICKY[1], "font-medium")}>{r.noReflas}</td>
                  <td className={text}>{formatCalendarDay(r.tanggal, "dd MMM")}</td>
                  <td className={text}>{r.sopir || "-"}</td>
                  <td className={text}>{r.supplierNama || "-"}</td>
                  <td className={cell}>{formatWhole(r.bruto)}</td>
                  <td className={cell}>{`${typeof r.gradPersen === "number" ? r.gradPersen : 0}%`}</td>
                  <td className={cell}>{formatWhole(r.gradKg)}</td>
                  <td className={cell}>{formatWhole(r.netto)}</td>
                  <td className={cell}>{formatWhole(r.hargaKontrak)}</td>
                  <td className={cell}>{formatWhole(r.dpp)}</td>
                  <td className={cell}>{formatWhole(r.dppBayangan)}</td>
                  <td className={cell}>{formatWhole(r.ppn)}</td>
                  <td className={cell}>{formatWhole(r.pph)}</td>
                  <td className={cell}>{formatWhole(r.jumlahTagihan)}</td>
                  <td className={text}>{r.baStatus === "ada" ? "Ada" : "Belum"}</td>
                  <td className={cell}>{typeof r.nettoBA === "number" ? formatWhole(r.nettoBA) : "-"}</td>
                  <td className={cn(cell, typeof r.selisihNetto === "number" && r.selisihNetto !== 0 && "text-red-600")}>
                    {typeof r.selisihNetto === "number" ? formatWhole(r.selisihNetto) : "-"}
                  </td>
                </tr>
              ))}
              <tr className="bg-muted/50 font-bold" data-testid="produksi-grand-total">
                <td className={cn(text, STICKY[0], "bg-muted")} />
                <td className={cn(text, STICKY[1], "bg-muted")}>GRAND TOTAL</td>
                <td className={text} colSpan={3} />
                <td className={cell}>{formatWhole(sumOf(rows, "bruto"))}</td>
                <td className={cell} />
                <td className={cell}>{formatWhole(sumOf(rows, "gradKg"))}</td>
                <td className={cell}>{formatWhole(sumOf(rows, "netto"))}</td>
                <td className={cell} />
                <td className={cell}>{formatWhole(report.grandTotalDpp)}</td>
                <td className={cell}>{formatWhole(report.grandTotalDppBayangan)}</td>
                <td className={cell}>{formatWhole(report.grandTotalPpn)}</td>
                <td className={cell}>{formatWhole(report.grandTotalPph)}</td>
                <td className={cell}>{formatWhole(report.grandTotalJumlahTagihan)}</td>
                <td className={text}>{statusBaRatio(report)}</td>
                <td className={cell} />
                <td className={cell}>{formatWhole(report.totalSelisihNetto)}</td>
              </tr>
            </tbody>
          </table>
        </div>
      </CardContent>
    </Card>
  );
}
