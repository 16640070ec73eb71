import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { CreditCardIcon, FileSpreadsheetIcon, FileTextIcon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { supplierQueries } from "@/entities/supplier/api";
import { formatCalendarDay } from "@/lib/calendar-day";
import { useLaporanKreditQuery } from "@/lib/laporan-queries";
import type { KreditParams, KreditSupplierRow, LaporanKredit } from "@/lib/laporan-service";
import { exportReport } from "../lib/export-action";
import { buildKreditPdf, buildKreditWorkbook, kreditFileName } from "../lib/laba-kredit-export";
import { ReportHeader } from "./report-header";
import { formatCurrency } from "@/lib/format";

const ALL = "all";

export function LaporanKreditPage() {
  const [supplierId, setSupplierId] = useState(ALL);
  const [status, setStatus] = useState(ALL);
  const suppliers = useQuery(supplierQueries.active(100));
  // "all" leaves the filter out.
  const params: KreditParams = { ...(supplierId !== ALL ? { supplierId } : {}), ...(status !== ALL ? { status } : {}) };
  const report = useLaporanKreditQuery(params);
  const data = report.data;
  const navigate = useNavigate();

  return (
    <div className="flex flex-col gap-6">
      <ReportHeader
        title="Laporan Kredit Relasi"
        subtitle="Laporan kredit/hutang supplier dengan detail per supplier"
        actions={
          <>
            {/* The credits themselves have no menu entry: the report is the way to them. */}
            <Button variant="outline" onClick={() => void navigate({ to: "/kredit" })}>
              <CreditCardIcon /> Kredit Relasi
            </Button>
            {data && (
              <>
                <Button variant="outline" onClick={() => void exportReport("xlsx", kreditFileName("xlsx"), () => buildKreditWorkbook(data))}>
                  <FileSpreadsheetIcon /> Export Excel
                </Button>
                <Button variant="outline" onClick={() => void exportReport("pdf", kreditFileName("pdf"), () => buildKreditPdf(data))}>
                  <FileTextIcon /> Export PDF
                </Button>
              </>
            )}
          </>
        }
      />
      <Card>
        <CardHeader>
          <CardTitle>Filter</CardTitle>
          <CardDescription>Pilih filter untuk melihat laporan kredit supplier</CardDescription>
        </CardHeader>
        <CardContent className="grid gap-4 sm:grid-cols-2">
          <div className="flex flex-col gap-2">
            <Label>Relasi</Label>
            <Select value={supplierId} onValueChange={setSupplierId}>
              <SelectTrigger aria-label="Relasi" className="w-full">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>Semua Relasi</SelectItem>
                {(suppliers.data ?? []).map((s) => (
                  <SelectItem key={s.id} value={s.id}>
                    {s.nama}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          <div className="flex flex-col gap-2">
            <Label>Status</Label>
            <Select value={status} onValueChange={setStatus}>
              <SelectTrigger aria-label="Status" className="w-full">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>Semua Status</SelectItem>
                <SelectItem value="aktif">Aktif</SelectItem>
                <SelectItem value="lunas">Lunas</SelectItem>
              </SelectContent>
            </Select>
          </div>
        </CardContent>
      </Card>
      {report.isLoading && <Skeleton className="h-40 w-full" />}
      {data && <KreditBody data={data} />}
    </div>
  );
}

function KreditBody({ data }: { data: LaporanKredit }) {
  return (
    <>
      <Card data-testid="grand-total-piutang">
        <CardHeader>
          <CardTitle>Grand Total Piutang</CardTitle>
          <CardDescription>Total piutang CV. ORVI VARLO dari semua supplier</CardDescription>
        </CardHeader>
        <CardContent>
          <div className="text-3xl font-bold tabular-nums">{formatCurrency(data.grandTotalPiutang, "-")}</div>
        </CardContent>
      </Card>
      {data.perSupplier.length === 0 ? (
        <p className="py-10 text-center text-sm text-muted-foreground">Tidak ada data kredit untuk filter yang dipilih</p>
      ) : (
        data.perSupplier.map((s, i) => <SupplierCard key={`${s.supplierId}-${i}`} s={s} />)
      )}
    </>
  );
}

function SupplierCard({ s }: { s: KreditSupplierRow }) {
  const right = "text-right tabular-nums";
  return (
    <Card data-testid="kredit-supplier">
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-3">
        <div>
          <CardTitle>{s.supplierNama ?? "-"}</CardTitle>
          <CardDescription>Detail kredit untuk supplier ini</CardDescription>
        </div>
        <div className="flex gap-6 text-right text-sm">
          <div>
            <div className="text-muted-foreground">Total Nilai Awal</div>
            <div className="font-semibold">{formatCurrency(s.totalNilaiAwal, "-")}</div>
          </div>
          <div>
            <div className="text-muted-foreground">Sisa Hutang</div>
            <div className="font-semibold">{formatCurrency(s.sisaHutang, "-")}</div>
          </div>
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 overflow-x-auto">
        {s.kredits.length === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">Tidak ada kredit untuk supplier ini</p>
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Tanggal Kredit</TableHead>
                <TableHead>Jenis Kredit</TableHead>
                <TableHead className={right}>Nilai Awal</TableHead>
                <TableHead className={right}>Terpotong</TableHead>
                <TableHead className={right}>Sisa</TableHead>
                <TableHead>Status</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {s.kredits.map((k, i) => (
                <TableRow key={typeof k.id === "string" ? k.id : i}>
                  <TableCell>{formatCalendarDay(k.tanggalKredit)}</TableCell>
                  <TableCell>{k.jenisKredit ?? "-"}</TableCell>
                  <TableCell className={right}>{formatCurrency(k.nilaiAwal, "-")}</TableCell>
                  <TableCell className={right}>{formatCurrency(k.totalTerpotong, "-")}</TableCell>
                  <TableCell className={right}>{formatCurrency(k.sisa, "-")}</TableCell>
                  <TableCell>
                    {k.status === "aktif" ? <Badge variant="destructive">Aktif</Badge> : <Badge variant="secondary">Lunas</Badge>}
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        )}
        <div className="flex flex-wrap justify-end gap-6 border-t pt-3 text-sm">
          <span>{`Total Nilai Awal: ${formatCurrency(s.totalNilaiAwal, "-")}`}</span>
          <span>{`Total Terpotong: ${formatCurrency(s.totalTerpotong, "-")}`}</span>
          <span className="font-semibold">{`Sisa Hutang: ${formatCurrency(s.sisaHutang, "-")}`}</span>
        </div>
      </CardContent>
    </Card>
  );
}
