import { useQuery } from "@tanstack/react-query";
import { ChevronDownIcon, ChevronRightIcon, FileSpreadsheetIcon, FileTextIcon } from "lucide-react";
import { Fragment, useState } from "react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { DateField } from "@/components/ui/date-field";
import { millQueries } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import { formatCurrency, formatDate } from "@/lib/format";
import { useLaporanLabaQuery } from "@/lib/laporan-queries";
import type { LabaMillRow, LabaParams, LaporanLaba } from "@/lib/laporan-service";
import { numberOr0 } from "@/lib/numbers";
import { cn } from "@/lib/utils";
import { exportReport } from "../lib/export-action";
import { buildLabaPdf, buildLabaWorkbook, labaFileName } from "../lib/laba-kredit-export";
import { weight } from "../lib/shown";
import { ReportHeader } from "./report-header";

const HELP = [
  {
    label: "Apa ini?",
    body: "Laba per mill dari reflas yang sudah direkonsiliasi dengan BA mill dan sudah dibayar oleh mill, pada periode terpilih.",
  },
  {
    label: "Cara hitung tiap kolom",
    body:
      "Total Netto = SUM(netto) reflas yang dihitung · Harga Kontrak = rata-rata tertimbang per kg = SUM(netto × harga_kontrak_hari_itu) / total netto · " +
      "Harga Relasi = SUM(nilai_reflas) / total netto, harga yang dibayar ke supplier per kg · Margin/kg = Harga Kontrak − Harga Relasi · " +
      "Total Laba = Total Netto × Margin/kg",
  },
  {
    label: "Kenapa kadang Rp 0?",
    body: "Harga kontrak diambil dari snapshot harga_kontrak_mill yang tersimpan di reflas; 0 berarti reflas itu belum punya snapshot. Harga relasi 0 berarti nilai_reflas masih 0.",
  },
  { label: "Breakdown per harga", body: "Klik baris mill untuk melihat harga kontraknya." },
  { label: "Akses", body: "Hanya untuk yang berhak melihat laba (Owner); lihat Ringkasan Buku Kas untuk gambaran yang lebih luas." },
];

export function LaporanLabaPage() {
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [millId, setMillId] = useState<string | undefined>();
  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));
  const params: LabaParams = { ...(from ? { tanggalFrom: from } : {}), ...(to ? { tanggalTo: to } : {}), ...(millId ? { millId } : {}) };
  const report = useLaporanLabaQuery(params);
  const data = report.data;

  return (
    <div className="flex flex-col gap-6">
      <ReportHeader
        title="Laporan Laba per Mill"
        subtitle="Laporan laba per mill berdasarkan periode (Owner Only)"
        help={{ title: "Tentang Laba per Mill", sections: HELP }}
        actions={
          data && (
            <>
              <Button variant="outline" onClick={() => void exportReport("xlsx", labaFileName(data, "xlsx"), () => buildLabaWorkbook(data))}>
                <FileSpreadsheetIcon /> Export Excel
              </Button>
              <Button variant="outline" onClick={() => void exportReport("pdf", labaFileName(data, "pdf"), () => buildLabaPdf(data))}>
                <FileTextIcon /> Export PDF
              </Button>
            </>
          )
        }
      />
      <Card>
        <CardHeader>
          <CardTitle>Filter</CardTitle>
          <CardDescription>Pilih periode dan filter untuk melihat laporan</CardDescription>
        </CardHeader>
        <CardContent className="grid gap-4 sm:grid-cols-3">
          <div className="flex flex-col gap-2">
            <Label htmlFor="laba-from">Tanggal Dari</Label>
            <DateField id="laba-from" value={from} onChange={setFrom} />
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor="laba-to">Tanggal Sampai</Label>
            <DateField id="laba-to" value={to} onChange={setTo} />
          </div>
          <SearchableSelect<Mill>
            label="Mill"
            items={mills.data ?? []}
            value={millId}
            onSelect={setMillId}
            placeholder="Pilih Mill"
            searchPlaceholder="Cari mill..."
            allLabel="Semua Mill"
            itemKey={(m) => m.id}
            itemLabel={(m) => `${m.kode} - ${m.nama}`}
          />
        </CardContent>
      </Card>
      {report.isLoading && (
        <div className="flex flex-col gap-3">
          <Skeleton className="h-28 w-full" />
          <Skeleton className="h-48 w-full" />
        </div>
      )}
      {data && <LabaBody data={data} />}
      {!data && !report.isLoading && <p className="py-10 text-center text-sm text-muted-foreground">Pilih periode tanggal untuk melihat laporan</p>}
    </div>
  );
}

function LabaBody({ data }: { data: LaporanLaba }) {
  const [open, setOpen] = useState<number | null>(null);
  const right = "text-right tabular-nums";
  return (
    <>
      <Card data-testid="grand-total-laba">
        <CardHeader>
          <CardTitle>Grand Total Laba</CardTitle>
          <CardDescription>Total laba dari semua mill dalam periode yang dipilih</CardDescription>
        </CardHeader>
        <CardContent>
          <div className="text-3xl font-bold tabular-nums">{formatCurrency(data.grandTotalLaba, "-")}</div>
          <div className="text-sm text-muted-foreground">{`Periode: ${formatDate(data.periode.dari)} - ${formatDate(data.periode.sampai)}`}</div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Detail Per Mill</CardTitle>
          <CardDescription>Rincian laba per mill berdasarkan periode yang dipilih</CardDescription>
        </CardHeader>
        <CardContent className="overflow-x-auto">
          {data.perMill.length === 0 ? (
            <p className="py-6 text-center text-sm text-muted-foreground">Tidak ada data untuk periode yang dipilih</p>
          ) : (
            <Table data-testid="laba-per-mill">
              <TableHeader>
                <TableRow>
                  <TableHead className="w-8" />
                  <TableHead>Mill</TableHead>
                  <TableHead className={right}>Total Netto (kg)</TableHead>
                  <TableHead className={right}>Harga Kontrak</TableHead>
                  <TableHead className={right}>Harga Relasi</TableHead>
                  <TableHead className={right}>Margin/kg</TableHead>
                  <TableHead className={right}>Total Laba</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {data.perMill.map((m, i) => (
                  <MillRow key={`${m.millId ?? "-"}-${i}`} m={m} open={open === i} toggle={() => setOpen(open === i ? null : i)} />
                ))}
              </TableBody>
            </Table>
          )}
        </CardContent>
      </Card>
    </>
  );
}

function MillRow({ m, open, toggle }: { m: LabaMillRow; open: boolean; toggle: () => void }) {
  const breakdown = Array.isArray(m.breakdown) ? m.breakdown : [];
  const expandable = breakdown.length > 1;
  const right = "text-right tabular-nums";
  return (
    <Fragment>
      <TableRow
        className={cn(expandable && "cursor-pointer")}
        onClick={expandable ? toggle : undefined}
        aria-expanded={expandable ? open : undefined}
        data-testid="laba-mill-row"
      >
        <TableCell>{expandable && (open ? <ChevronDownIcon className="size-4" /> : <ChevronRightIcon className="size-4" />)}</TableCell>
        <TableCell>
          <div className="font-medium">{m.millNama ?? "-"}</div>
          <div className="text-xs text-muted-foreground">{m.millKode ?? "-"}</div>
        </TableCell>
        <TableCell className={right}>{weight(m.totalNetto)}</TableCell>
        <TableCell className={right}>{formatCurrency(m.hargaKontrak, "-")}</TableCell>
        <TableCell className={right}>{formatCurrency(m.hargaSupplier, "-")}</TableCell>
        <TableCell className={right}>{formatCurrency(m.marginPerKg, "-")}</TableCell>
        <TableCell className={cn(right, "font-semibold")}>{formatCurrency(m.totalLaba, "-")}</TableCell>
      </TableRow>
      {open && (
        <TableRow>
          <TableCell />
          <TableCell colSpan={6} className="bg-muted/40">
            <div className="mb-2 text-sm font-medium">{`Rincian per harga kontrak (${breakdown.length} harga)`}</div>
            <Table data-testid="laba-breakdown">
              <TableHeader>
                <TableRow>
                  <TableHead className={right}>Harga Kontrak</TableHead>
                  <TableHead className={right}>Netto (kg)</TableHead>
                  <TableHead className={right}>Jumlah Reflas</TableHead>
                  <TableHead className={right}>Total Nilai Reflas</TableHead>
                  <TableHead className={right}>Margin/kg</TableHead>
                  <TableHead className={right}>Total Laba</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {breakdown.map((b, i) => (
                  <TableRow key={i}>
                    <TableCell className={right}>{formatCurrency(b.hargaKontrak, "-")}</TableCell>
                    <TableCell className={right}>{weight(b.totalNetto)}</TableCell>
                    <TableCell className={right}>{weight(b.jumlahReflas)}</TableCell>
                    <TableCell className={right}>{formatCurrency(b.totalNilaiReflas, "-")}</TableCell>
                    <TableCell className={right}>{formatCurrency(b.marginPerKg, "-")}</TableCell>
                    <TableCell className={cn(right, numberOr0(b.totalLaba) < 0 && "text-destructive")}>{formatCurrency(b.totalLaba, "-")}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          </TableCell>
        </TableRow>
      )}
    </Fragment>
  );
}
