import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { DownloadIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { ReadFailedRow } from "@/components/list/read-failed";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { getErrorMessage } from "@/lib/errors";
import { saveExportedFile } from "@/lib/export";
import { formatCurrency, formatDate } from "@/lib/format";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { beritaAcaraKeys, beritaAcaraService, type FakturPajakTagihanRow } from "@/entities/berita-acara/api";
import { millQueries } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import { perusahaanQueries } from "@/entities/perusahaan/api";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { amountOf, csvFileName, NAMA_BULAN, pageCount, PAGE_SIZE, periodeText, periodOf, recentYears, selisihClass } from "../lib/pajak-rules";
import { FakturPajakDetailDialog } from "./faktur-pajak-detail-dialog";

interface Filter {
  tahun: number;
  ptId?: string;
  millId?: string;
  bulan?: number;
}

export function FakturPajakPage() {
  const [filter, setFilter] = useState<Filter>({ tahun: new Date().getFullYear() });
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<string | null>(null);
  const [exporting, setExporting] = useState(false);
  const change = (f: Partial<Filter>) => {
    setFilter((old) => ({ ...old, ...f }));
    setPage(1);
  };
  const { periodeAwal, periodeAkhir } = periodOf(filter.tahun, filter.bulan);
  const params = useMemo(
    () => ({ ptId: filter.ptId ?? null, millId: filter.millId ?? null, periodeAwal, periodeAkhir, limit: PAGE_SIZE, offset: (page - 1) * PAGE_SIZE }),
    [filter.ptId, filter.millId, periodeAwal, periodeAkhir, page],
  );
  const list = useQuery({
    queryKey: [...beritaAcaraKeys.fakturPajakTagihan, params.ptId, params.millId, periodeAwal, periodeAkhir, params.limit, params.offset],
    queryFn: () => beritaAcaraService.getFakturPajakTagihanList(params),
    placeholderData: keepPreviousData,
  });
  const pts = useQuery({ ...perusahaanQueries.page({ isActive: true, limit: 100 }), select: (p) => p.data });
  const mills = useQuery(millQueries.rows({ isActive: true, limit: 200 }));
  const millList = (mills.data ?? []).filter((m) => !filter.ptId || m.ptId === filter.ptId);
  const rows = list.data?.data ?? [];
  const total = typeof list.data?.total === "number" ? list.data.total : 0;
  const pages = pageCount(total);
  const millText = (id?: string | null) => {
    const m = (mills.data ?? []).find((x) => x.id === id);
    return m ? `${m.kode} — ${m.nama}` : "—";
  };

  const exportCsv = async () => {
    setExporting(true);
    try {
      toast.info("Menyiapkan CSV...");
      const bytes = await beritaAcaraService.exportLaporanPajakCSV({ tahun: filter.tahun, bulan: filter.bulan ?? null });
      await saveExportedFile(bytes, csvFileName(filter.tahun, filter.bulan), "csv");
    } catch (error) {
      toast.error(getErrorMessage(error, "Gagal export CSV."));
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="space-y-4" data-testid="faktur-pajak-page">
      <div className="flex items-start gap-2">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Faktur Pajak</h1>
          <p className="text-sm text-muted-foreground">Daftar e-Faktur per PT &amp; Mill — input nomor &amp; file dari Coretax.</p>
        </div>
        <InfoPopover
          title="Tentang Faktur Pajak"
          footer="Sumber: e-Faktur dari BA · selisih = Tagihan BA − e-Faktur."
          sections={[
            {
              label: "Apa ini",
              body: (
                <>
                  Daftar <b>e-Faktur</b> yang dibuat dari Berita Acara, per PT dan per Mill. Di sini staf pajak menyalin <b>No Faktur DJP</b> &amp; file dari
                  Coretax ke sistem.
                </>
              ),
            },
            {
              label: "Cara pakai",
              body: (
                <ul className="list-disc space-y-1 pl-4">
                  <li>
                    Saring per <b>PT / Mill / periode</b> agar nyambung dengan penagihan per mill.
                  </li>
                  <li>Klik baris untuk input No Faktur DJP &amp; lihat selisih tagihan BA vs e-Faktur.</li>
                  <li>
                    Badge <b>Belum input DJP</b> = e-Faktur belum dilengkapi nomor Coretax.
                  </li>
                </ul>
              ),
            },
            {
              label: "Tips",
              body: (
                <>
                  Untuk rekap kewajiban setoran PPN per bulan, buka menu <b>Laporan PPN</b>.
                </>
              ),
            },
          ]}
        />
      </div>

      <Card>
        <CardContent className="grid grid-cols-[repeat(auto-fit,minmax(170px,1fr))] items-end gap-3 pt-6">
          <SearchableSelect<Perusahaan>
            label="PT"
            items={pts.data ?? []}
            value={filter.ptId}
            onSelect={(id) => change({ ptId: id, millId: undefined })}
            placeholder="Semua PT"
            allLabel="Semua PT"
            searchPlaceholder="Cari PT..."
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          <SearchableSelect<Mill>
            label="Mill"
            items={millList}
            value={filter.millId}
            onSelect={(id) => change({ millId: id })}
            placeholder="Semua Mill"
            allLabel="Semua Mill"
            searchPlaceholder="Cari mill..."
            itemKey={(m) => m.id}
            itemLabel={(m) => `${m.kode} — ${m.nama}`}
            itemSearchValue={(m) => `${m.kode} ${m.nama}`}
          />
          <SearchableSelect<number>
            label="Tahun"
            items={recentYears(3)}
            value={String(filter.tahun)}
            onSelect={(y) => change({ tahun: y ? Number(y) : new Date().getFullYear() })}
            placeholder="Tahun"
            searchPlaceholder="Cari tahun..."
            itemKey={(y) => String(y)}
            itemLabel={(y) => String(y)}
          />
          <SearchableSelect<number>
            label="Bulan"
            items={NAMA_BULAN.map((_, i) => i + 1)}
            value={filter.bulan ? String(filter.bulan) : undefined}
            onSelect={(m) => change({ bulan: m ? Number(m) : undefined })}
            placeholder="Semua bulan"
            allLabel="Semua bulan"
            searchPlaceholder="Cari bulan..."
            itemKey={(m) => String(m)}
            itemLabel={(m) => NAMA_BULAN[m - 1] ?? String(m)}
          />
          <Button variant="outline" onClick={() => void exportCsv()} disabled={exporting}>
            <DownloadIcon />
            Export CSV
          </Button>
        </CardContent>
      </Card>

      <Card>
        <CardContent className="p-0">
          <FakturPajakTable
            rows={rows}
            loading={list.isLoading}
            failed={list.data ? undefined : list.error}
            onRetry={() => void list.refetch()}
            millText={millText}
            onSelect={setSelected}
          />
        </CardContent>
      </Card>

      <div className={cn("flex flex-wrap items-center justify-between gap-2 text-sm text-muted-foreground", list.error && !list.data && "hidden")}>
        <span data-testid="faktur-pajak-footer">
          Halaman {page} dari {pages} · {total} faktur
        </span>
        <div className="flex gap-2">
          <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => setPage((p) => Math.max(1, p - 1))}>
            Sebelumnya
          </Button>
          <Button variant="outline" size="sm" disabled={page >= pages} onClick={() => setPage((p) => Math.min(pages, p + 1))}>
            Selanjutnya
          </Button>
        </div>
      </div>

      <FakturPajakDetailDialog id={selected} onClose={() => setSelected(null)} />
    </div>
  );
}

function FakturPajakTable({
  rows,
  loading,
  failed,
  onRetry,
  millText,
  onSelect,
}: {
  rows: FakturPajakTagihanRow[];
  loading: boolean;
  failed: unknown;
  onRetry: () => void;
  millText: (id?: string | null) => string;
  onSelect: (id: string) => void;
}) {
  const money = "text-right tabular-nums";
  return (
    <Table>
      <TableHeader>
        <TableRow>
          <TableHead>Status</TableHead>
          <TableHead>No e-Faktur DJP</TableHead>
          <TableHead>Mill</TableHead>
          <TableHead>No Invoice</TableHead>
          <TableHead>Tanggal e-Faktur</TableHead>
          <TableHead>Periode</TableHead>
          <TableHead className="text-right">Tagihan BA</TableHead>
          <TableHead className="text-right">e-Faktur</TableHead>
          <TableHead className="text-right">Selisih</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {failed ? (
          <ReadFailedRow colSpan={9} error={failed} onRetry={onRetry} />
        ) : loading ? (
          Array.from({ length: 5 }, (_, i) => (
            <TableRow key={i}>
              <TableCell colSpan={9}>
                <Skeleton className="h-5 w-full" />
              </TableCell>
            </TableRow>
          ))
        ) : rows.length === 0 ? (
          <TableRow>
            <TableCell colSpan={9} className="h-16 text-center text-muted-foreground">
              Tidak ada faktur pajak untuk filter ini.
            </TableCell>
          </TableRow>
        ) : (
          rows.map((r) => {
            const selisih = amountOf(r.selisih);
            return (
              <TableRow key={r.id} className="cursor-pointer" title="Klik untuk detail & input e-Faktur" onClick={() => onSelect(r.id)}>
                <TableCell>
                  {r.noFakturPajakDjp ? (
                    <Badge className="bg-green-100 text-green-800">Sudah input DJP</Badge>
                  ) : (
                    <Badge className="bg-amber-100 text-amber-800">Belum input DJP</Badge>
                  )}
                </TableCell>
                <TableCell className="font-medium">{r.noFakturPajakDjp || "—"}</TableCell>
                <TableCell>{millText(r.millId)}</TableCell>
                <TableCell>{r.noInvoice || "—"}</TableCell>
                <TableCell className="whitespace-nowrap">{r.eFakturTanggal ? formatDate(r.eFakturTanggal) : "—"}</TableCell>
                <TableCell className="min-w-40">{periodeText(r.periodeAwal, r.periodeAkhir)}</TableCell>
                <TableCell className={money}>{formatCurrency(amountOf(r.totalTagihanBa))}</TableCell>
                <TableCell className={money}>{formatCurrency(amountOf(r.totalTagihanEfaktur))}</TableCell>
                <TableCell className={cn(money, selisihClass(selisih))}>{formatCurrency(selisih)}</TableCell>
              </TableRow>
            );
          })
        )}
      </TableBody>
    </Table>
  );
}
