import { useQuery } from "@tanstack/react-query";
import { FileSpreadsheetIcon, FileTextIcon, InfoIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { DateField } from "@/components/ui/date-field";
import { millQueries } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import { supplierQueries } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate } from "@/lib/format";
import { useLaporanReflasNotaQuery } from "@/lib/laporan-queries";
import type { LaporanReflasNota, ReflasNotaNotaRow, ReflasNotaReflasRow, ReflasNotaParams } from "@/lib/laporan-service";
import { cn } from "@/lib/utils";
import { activePreset, reportPeriodPresets } from "../lib/presets";
import { exportReflasNotaExcel, exportReflasNotaPdf } from "../lib/reflas-nota-export";
import { pageOf, percentText, searchNotas, searchReflas, statusBreakdown, type TablePage } from "../lib/reflas-nota";
import { REPORT_STATUSES, reportStatus } from "../lib/status";
import { weight } from "../lib/shown";

/** The reflas-and-nota report of a period, with its filters, tables and exports. */
export function LaporanReflasNotaView() {
  const presets = useMemo(() => reportPeriodPresets(), []);
  const start = presets.find((p) => p.id === "last30")!;
  const [from, setFrom] = useState(start.from);
  const [to, setTo] = useState(start.to);
  const [millId, setMillId] = useState<string | undefined>();
  const [supplierId, setSupplierId] = useState<string | undefined>();
  const [status, setStatus] = useState<string | undefined>();

  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));
  const suppliers = useQuery(supplierQueries.active(100));

  const params: ReflasNotaParams =
    from && to
      ? {
          tanggalFrom: from,
          tanggalTo: to,
          ...(millId ? { millId } : {}),
          ...(supplierId ? { supplierId } : {}),
          ...(status ? { status } : {}),
        }
      : {};
  const report = useLaporanReflasNotaQuery(params);
  const data = report.data;
  const active = activePreset(presets, from, to);

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <p className="flex max-w-3xl items-start gap-2 text-xs text-muted-foreground">
          <InfoIcon className="mt-0.5 size-3.5 shrink-0" />
          Cara baca: Total Nilai Reflas = netto × harga kontrak · Harus Bayar = sisa setelah potongan nota · Sisa = harus bayar − terbayar. Update
          real-time tiap reflas/nota berubah.
        </p>
        {data && (
          <div className="flex gap-2">
            <Button
              variant="outline"
              size="sm"
              onClick={() => void exportReflasNotaExcel(data, from, to)}
            >
              <FileSpreadsheetIcon /> Excel
            </Button>
            <Button
              variant="outline"
              size="sm"
              onClick={() => void exportReflasNotaPdf(data, from, to)}
            >
              <FileTextIcon /> PDF
            </Button>
          </div>
        )}
      </div>

      <Card>
        <CardContent className="flex flex-col gap-4 pt-6">
          <div className="flex flex-col gap-2">
            <Label>Periode</Label>
            <div className="flex flex-wrap gap-2" role="group" aria-label="Periode">
              {presets.map((p) => (
                <Button
                  key={p.id}
                  size="sm"
                  variant={active === p.id ? "default" : "outline"}
                  aria-pressed={active === p.id}
                  onClick={() => {
                    setFrom(p.from);
                    setTo(p.to);
                  }}
                >
                  {p.label}
                </Button>
              ))}
            </div>
          </div>
          <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-5">
            <div className="flex flex-col gap-2">
              <Label htmlFor="rn-from">Tanggal Dari</Label>
              <DateField id="rn-from" value={from} onChange={setFrom} />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="rn-to">Tanggal Sampai</Label>
              <DateField id="rn-to" value={to} onChange={setTo} />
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
              itemSearchValue={(m) => `${m.kode} ${m.nama}`}
            />
            <SearchableSelect<Supplier>
              label="Relasi"
              items={suppliers.data ?? []}
              value={supplierId}
              onSelect={setSupplierId}
              placeholder="Pilih Relasi"
              searchPlaceholder="Cari relasi..."
              allLabel="Semua Relasi"
              itemKey={(s) => s.id}
              itemLabel={(s) => s.nama}
            />
            <SearchableSelect<(typeof REPORT_STATUSES)[number]>
              label="Status"
              items={[...REPORT_STATUSES]}
              value={status}
              onSelect={setStatus}
              placeholder="Pilih Status"
              searchPlaceholder="Cari status..."
              allLabel="Semua Status"
              itemKey={(s) => s.value}
              itemLabel={(s) => s.label}
            />
          </div>
        </CardContent>
      </Card>

      {report.isLoading && (
        <div className="flex flex-col gap-3" data-testid="laporan-loading">
          <Skeleton className="h-24 w-full" />
          <Skeleton className="h-24 w-full" />
          <Skeleton className="h-24 w-full" />
        </div>
      )}
      {(millId || supplierId) && (
        <p className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-xs text-amber-900 dark:bg-amber-950/40 dark:text-amber-200">
          Laporan hanya menampilkan nota yang memiliki reflas sesuai filter Mill/Relasi. Pilih &quot;Semua Mill&quot; dan &quot;Semua Relasi&quot; untuk
          melihat semua nota.
        </p>
      )}
      {data && <ReportBody data={data} from={params.tanggalFrom ?? ""} to={params.tanggalTo ?? ""} />}
      {!data && !report.isLoading && <p className="py-10 text-center text-sm text-muted-foreground">Pilih periode tanggal untuk melihat laporan</p>}
    </div>
  );
}

function ReportBody({ data, from, to }: { data: LaporanReflasNota; from: string; to: string }) {
  const { reflas, notas } = data.detail;
  if (reflas.length === 0 && notas.length === 0)
    return (
      <>
        <SummaryCard data={data} from={from} to={to} />
        <p className="py-10 text-center text-sm text-muted-foreground">Tidak ada data untuk filter yang dipilih</p>
      </>
    );
  return (
    <>
      <SummaryCard data={data} from={from} to={to} />
      <Breakdown reflas={reflas} notas={notas} />
      {reflas.length > 0 && <ReflasTable rows={reflas} />}
      {notas.length > 0 && <NotaTable rows={notas} />}
    </>
  );
}

function Tile({ label, value, sub, testId }: { label: string; value: string; sub: string; testId: string }) {
  return (
    <div className="rounded-lg border p-4" data-testid={testId}>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className="text-xl font-semibold">{value}</div>
      <div className="text-xs text-muted-foreground">{sub}</div>
    </div>
  );
}

function SummaryCard({ data, from, to }: { data: LaporanReflasNota; from: string; to: string }) {
  const s = data.summary;
  return (
    <Card>
      <CardHeader>
        <CardDescription>Periode</CardDescription>
        <CardTitle>
          {from && to ? `${formatDate(from, "dd MMM yyyy")} – ${formatDate(to, "dd MMM yyyy")}` : "Semua tanggal"}
        </CardTitle>
      </CardHeader>
      <CardContent className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        <Tile
          testId="tile-reflas"
          label="Reflas"
          value={weight(s.totalReflas)}
          sub={`${weight(s.totalNetto)} kg · ${formatCurrency(s.totalNilaiReflas, "-")}`}
        />
        <Tile testId="tile-nota" label="Nota" value={weight(s.totalNota)} sub={`Harus bayar ${formatCurrency(s.totalNilaiNota, "-")}`} />
        <Tile
          testId="tile-terbayar"
          label="Terbayar"
          value={formatCurrency(s.totalPembayaran, "-")}
          sub={percentText(s.totalPembayaran, s.totalNilaiNota, "% dari nota")}
        />
        <Tile
          testId="tile-sisa"
          label="Sisa Belum Bayar"
          value={formatCurrency(s.totalSisaBelumBayar, "-")}
          sub={percentText(s.totalSisaBelumBayar, s.totalNilaiNota, "% belum")}
        />
      </CardContent>
    </Card>
  );
}

function Breakdown({ reflas, notas }: { reflas: ReflasNotaReflasRow[]; notas: ReflasNotaNotaRow[] }) {
  const r = statusBreakdown(reflas, ["nilaiReflas"]);
  const n = statusBreakdown(notas, ["totalHarusBayar", "totalTerbayar"]);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Breakdown per Status</CardTitle>
        <CardDescription>Jumlah dan nilai per status untuk prioritas tindak lanjut.</CardDescription>
      </CardHeader>
      <CardContent className="grid gap-4 md:grid-cols-2">
        <ul className="flex flex-col gap-2" data-testid="breakdown-reflas">
          {r.map((g) => (
            <li key={g.status} className="flex items-center justify-between gap-2 text-sm">
              <Badge variant={reportStatus(g.status).variant}>{reportStatus(g.status).label}</Badge>
              <span>{`${g.count} reflas · ${formatCurrency(g.sums[0] ?? 0)}`}</span>
            </li>
          ))}
        </ul>
        <ul className="flex flex-col gap-2" data-testid="breakdown-nota">
          {n.map((g) => (
            <li key={g.status} className="flex items-center justify-between gap-2 text-sm">
              <Badge variant={reportStatus(g.status).variant}>{reportStatus(g.status).label}</Badge>
              <span>{`${g.count} nota · ${formatCurrency(g.sums[0] ?? 0)} harus bayar · ${formatCurrency(g.sums[1] ?? 0)} terbayar`}</span>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

function StatusBadge({ status }: { status: string | null }) {
  const s = reportStatus(status);
  return <Badge variant={s.variant}>{s.label}</Badge>;
}

function useSearchPage<T>(rows: T[], search: (rows: T[], q: string) => T[]) {
  const [q, setQ] = useState("");
  const [page, setPage] = useState(1);
  const [seen, setSeen] = useState({ rows, q });
  // The page goes back to 1 when the search or the rows change.
  if (seen.rows !== rows || seen.q !== q) {
    setSeen({ rows, q });
    setPage(1);
  }
  const found = useMemo(() => search(rows, q), [rows, q, search]);
  return { q, setQ, page: pageOf(found, page), setPage };
}

function TableFrame<T>({
  title,
  total,
  q,
  setQ,
  placeholder,
  page,
  setPage,
  empty,
  testId,
  children,
}: {
  title: string;
  total: number;
  q: string;
  setQ: (q: string) => void;
  placeholder: string;
  page: TablePage<T>;
  setPage: (p: number) => void;
  empty: string;
  testId: string;
  children: React.ReactNode;
}) {
  return (
    <Card data-testid={testId}>
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-3">
        <div>
          <CardTitle>{title}</CardTitle>
          <CardDescription>{q.trim() ? `${page.total} dari ${total} hasil filter` : `${total} entri di periode terpilih`}</CardDescription>
        </div>
        <Input className="max-w-xs" placeholder={placeholder} value={q} onChange={(e) => setQ(e.target.value)} />
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="overflow-x-auto">
          {children}
          {page.total === 0 && <p className="py-6 text-center text-sm text-muted-foreground">{empty}</p>}
        </div>
        <div className="flex flex-wrap items-center justify-between gap-2 text-xs text-muted-foreground">
          <span>{`Menampilkan ${page.from}–${page.to} dari ${page.total} baris`}</span>
          <div className="flex items-center gap-2">
            <Button variant="outline" size="sm" disabled={page.page <= 1} onClick={() => setPage(page.page - 1)}>
              Sebelumnya
            </Button>
            <span>{`${page.page} / ${page.pages}`}</span>
            <Button variant="outline" size="sm" disabled={page.page >= page.pages} onClick={() => setPage(page.page + 1)}>
              Berikutnya
            </Button>
          </div>
        </div>
      </CardContent>
    </Card>
  );
}

const num = "text-right tabular-nums";

function ReflasTable({ rows }: { rows: ReflasNotaReflasRow[] }) {
  const { q, setQ, page, setPage } = useSearchPage(rows, searchReflas);
  return (
    <TableFrame
      title="Detail Reflas"
      total={rows.length}
      q={q}
      setQ={setQ}
      placeholder="Cari no reflas / mill / relasi…"
      page={page}
      setPage={setPage}
      empty="Tidak ada reflas yang cocok dengan pencarian."
      testId="detail-reflas"
    >
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>No Reflas</TableHead>
            <TableHead>Tanggal</TableHead>
            <TableHead>Mill</TableHead>
            <TableHead>Relasi</TableHead>
            <TableHead className={num}>Netto (kg)</TableHead>
            <TableHead className={num}>Nilai</TableHead>
            <TableHead>Status</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {page.rows.map((r, i) => (
            <TableRow key={`${r.id}-${i}`}>
              <TableCell className="font-medium">{r.noReflas ?? "-"}</TableCell>
              <TableCell>{formatCalendarDay(r.tanggalReflas)}</TableCell>
              <TableCell>
                <div>{r.millNama}</div>
                <div className="text-xs text-muted-foreground">{r.millKode}</div>
              </TableCell>
              <TableCell>{r.supplierNama}</TableCell>
              <TableCell className={num}>{weight(r.netto)}</TableCell>
              <TableCell className={num}>{formatCurrency(r.nilaiReflas, "-")}</TableCell>
              <TableCell>
                <StatusBadge status={r.status} />
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </TableFrame>
  );
}

function NotaTable({ rows }: { rows: ReflasNotaNotaRow[] }) {
  const { q, setQ, page, setPage } = useSearchPage(rows, searchNotas);
  return (
    <TableFrame
      title="Detail Nota"
      total={rows.length}
      q={q}
      setQ={setQ}
      placeholder="Cari no nota / relasi…"
      page={page}
      setPage={setPage}
      empty="Tidak ada nota yang cocok dengan pencarian."
      testId="detail-nota"
    >
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>No Nota</TableHead>
            <TableHead>Tanggal</TableHead>
            <TableHead>Relasi</TableHead>
            <TableHead className={num}>Nilai Reflas</TableHead>
            <TableHead className={num}>Potongan</TableHead>
            <TableHead className={num}>Harus Bayar</TableHead>
            <TableHead className={num}>Terbayar</TableHead>
            <TableHead className={num}>Sisa</TableHead>
            <TableHead>Status</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {page.rows.map((n, i) => (
            <TableRow key={`${n.id}-${i}`}>
              <TableCell className="font-medium">{n.noNota ?? "-"}</TableCell>
              <TableCell>{formatCalendarDay(n.tanggalNota)}</TableCell>
              <TableCell>{n.supplier?.nama ?? "N/A"}</TableCell>
              <TableCell className={num}>{formatCurrency(n.totalNilaiReflas, "-")}</TableCell>
              <TableCell className={num}>{formatCurrency(n.totalPotongan, "-")}</TableCell>
              <TableCell className={num}>{formatCurrency(n.totalHarusBayar, "-")}</TableCell>
              <TableCell className={num}>{formatCurrency(n.totalTerbayar, "-")}</TableCell>
              <TableCell className={cn(num, "font-medium")}>{formatCurrency(n.sisaBelumBayar, "-")}</TableCell>
              <TableCell>
                <StatusBadge status={n.status} />
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </TableFrame>
  );
}
