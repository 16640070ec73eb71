import { useState } from "react";
import { ReadFailed, UnreadFigure } from "@/components/list/read-failed";
import { Badge } from "@/components/ui/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCurrency } from "@/lib/format";
import type { RekapKategoriPajak } from "@/lib/laporan-pajak";
import { useLaporanPajakOperasionalQuery } from "../api/laporan-pajak-operasional";
import {
  chosenJenis,
  clampTarif,
  estimasiPajak,
  isNotaRow,
  JENIS_LABEL,
  JENIS_PAJAK,
  MAPPING_KEY,
  parseMapping,
  parseTarif,
  rowKey,
  TARIF_KEY,
  totalOf,
  type JenisPajak,
  type TarifPajak,
} from "../lib/pajak-operasional";
import { NAMA_BULAN, recentYears } from "../lib/pajak-rules";

const ALL = "all";
const PARTIAL_NOTE =
  "Rincian dari data perangkat ini bisa belum memuat pembayaran nota yang tercatat di server; totalnya tidak ditampilkan.";
const MONTHS = NAMA_BULAN.map((nama, i) => ({ value: String(i + 1).padStart(2, "0"), nama }));

function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}
function writeStorage(key: string, value: unknown) {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or blocked storage keeps the choice for this visit only.
  }
}

function RekapSection({
  title,
  subtotalLabel,
  rows,
  mapping,
  onChoose,
  unread,
}: {
  title: string;
  subtotalLabel: string;
  rows: RekapKategoriPajak[];
  /** Why the rows may be partial: the subtotal shows "—". */
  unread?: unknown;
  mapping: Record<string, JenisPajak>;
  onChoose: (key: string, kind: JenisPajak) => void;
}) {
  const count = rows.reduce((s, r) => s + (typeof r.jumlahTransaksi === "number" ? r.jumlahTransaksi : 0), 0);
  const subtotal = rows.reduce((s, r) => s + totalOf(r), 0);
  return (
    <div className="space-y-2" data-testid={`rekap-${title}`}>
      <div className="flex items-center gap-2">
        <h3 className="text-sm font-semibold">{title}</h3>
        <Badge variant="secondary">{count} transaksi</Badge>
      </div>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Kategori</TableHead>
            <TableHead className="text-right">Jml Transaksi</TableHead>
            <TableHead className="text-right">DPP (Rp)</TableHead>
            <TableHead className="w-56">Jenis Pajak</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {rows.map((r) => {
            const key = rowKey(r);
            return (
              <TableRow key={key} data-testid={`rekap-row-${r.kategori ?? key}`}>
                <TableCell>{r.kategori || "-"}</TableCell>
                <TableCell className="text-right tabular-nums">{typeof r.jumlahTransaksi === "number" ? r.jumlahTransaksi : 0}</TableCell>
                <TableCell className="text-right tabular-nums">{formatCurrency(totalOf(r))}</TableCell>
                <TableCell>
                  <SearchableSelect<JenisPajak>
                    items={[...JENIS_PAJAK]}
                    value={chosenJenis(r, mapping)}
                    onSelect={(k) => k && onChoose(key, k as JenisPajak)}
                    placeholder="Pilih"
                    searchPlaceholder="Cari..."
                    itemKey={(k) => k}
                    itemLabel={(k) => JENIS_LABEL[k]}
                  />
                </TableCell>
              </TableRow>
            );
          })}
        </TableBody>
        <TableFooter>
          <TableRow>
            <TableCell colSpan={2}>{subtotalLabel}</TableCell>
            <TableCell className="text-right tabular-nums">
              {unread !== undefined ? <UnreadFigure error={unread} /> : formatCurrency(subtotal)}
            </TableCell>
            <TableCell />
          </TableRow>
        </TableFooter>
      </Table>
    </div>
  );
}

export function LaporanPajakOperasionalPage() {
  const currentYear = String(new Date().getFullYear());
  const [tahun, setTahun] = useState(currentYear);
  const [bulan, setBulan] = useState(ALL);
  const [tarif, setTarifState] = useState<TarifPajak>(() => parseTarif(readStorage(TARIF_KEY)));
  const [mapping, setMappingState] = useState<Record<string, JenisPajak>>(() => parseMapping(readStorage(MAPPING_KEY)));
  const setTarif = (next: TarifPajak) => {
    setTarifState(next);
    writeStorage(TARIF_KEY, next);
  };
  const choose = (key: string, kind: JenisPajak) => {
    const next = { ...mapping, [key]: kind };
    setMappingState(next);
    writeStorage(MAPPING_KEY, next);
  };
  const params = bulan === ALL ? { tahun } : { tahun, bulan: `${tahun}-${bulan}` };
  const report = useLaporanPajakOperasionalQuery(params);
  const data = report.data;
  const rows = data?.rekapPerKategori ?? [];
  const notaRows = rows.filter(isNotaRow);
  const opsRows = rows.filter((r) => !isNotaRow(r));
  const subtotal = (list: RekapKategoriPajak[]) => list.reduce((s, r) => s + totalOf(r), 0);
  const totalDpp =
    typeof data?.totalPengeluaranOperasional === "number" ? data.totalPengeluaranOperasional : subtotal(notaRows) + subtotal(opsRows);
  const estimasi = estimasiPajak(rows, mapping, tarif);
  const totalPajak = estimasi.reduce((s, e) => s + e.pajak, 0);
  // Figures the server's report did not give may lack what only the server holds: no total of them.
  const partial = data?.serverError;
  const monthName = MONTHS.find((m) => m.value === bulan)?.nama;
  const periodLabel = monthName ? `${tahun} - ${monthName}` : `Tahun ${tahun} (semua bulan)`;

  return (
    <div className="space-y-4" data-testid="pajak-operasional-page">
      <div className="flex items-start gap-2">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Laporan Pajak Bulanan / Tahunan</h1>
          <p className="text-sm text-muted-foreground">
            Rekap SPT Masa – pengeluaran operasional &amp; pembayaran nota per kategori untuk keperluan PPh 21, PPh 22, PPh 23, dan biaya yang dapat
            dikurangkan dari laba. PPN dipungut oleh PT (Mill) via e-Faktur — lihat halaman Laporan PPN.
          </p>
        </div>
        <InfoPopover
          title="Tentang Laporan Pajak Operasional"
          sections={[
            { label: "Apa ini", body: "Rekap pajak (PPN/PPH) dari sisi operasional per bulan atau per tahun, untuk keperluan pelaporan pajak." },
            { label: "Isi", body: "Ringkasan nilai pajak pada periode terpilih. Ganti filter bulan/tahun untuk periode lain." },
            { label: "Tips", body: "Angka pajak berasal dari BA & transaksi yang sudah tercatat — pastikan periode BA sudah lengkap sebelum lapor." },
          ]}
        />
      </div>

      <Card>
        <CardHeader>
          <CardTitle className="text-base">Filter Periode (Masa Pajak)</CardTitle>
          <CardDescription>Pilih tahun dan bulan untuk laporan. Sesuai batas waktu SPT Masa: paling lambat akhir bulan berikutnya.</CardDescription>
        </CardHeader>
        <CardContent className="grid gap-3 sm:grid-cols-2">
          <SearchableSelect<string>
            label="Tahun"
            items={recentYears(5).map(String)}
            value={tahun}
            onSelect={(y) => setTahun(y ?? currentYear)}
            searchPlaceholder="Cari tahun..."
            itemKey={(y) => y}
            itemLabel={(y) => y}
          />
          <SearchableSelect<{ value: string; nama: string }>
            label="Bulan"
            items={[{ value: ALL, nama: "Semua bulan" }, ...MONTHS]}
            value={bulan}
            onSelect={(m) => setBulan(m ?? ALL)}
            searchPlaceholder="Cari bulan..."
            itemKey={(m) => m.value}
            itemLabel={(m) => (m.value === ALL ? m.nama : `${m.value} ${m.nama}`)}
          />
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle className="text-base">Pengaturan Tarif Pajak (%)</CardTitle>
          <CardDescription>
            Tarif default mengacu regulasi umum (PPh 21 TER, PPh 22/23). Sesuaikan bila ada ketentuan khusus. PPN 11% tidak termasuk di sini karena dipungut
            oleh PT (Mill) melalui e-Faktur.
          </CardDescription>
        </CardHeader>
        <CardContent className="grid gap-3 sm:grid-cols-3">
          {(["pph21", "pph22", "pph23"] as const).map((k) => (
            <div key={k} className="grid gap-1.5">
              <Label htmlFor={`tarif-${k}`}>{JENIS_LABEL[k]}</Label>
              <Input
                id={`tarif-${k}`}
                type="number"
                min={0}
                max={100}
                step={0.25}
                value={tarif[k]}
                onChange={(e) => setTarif({ ...tarif, [k]: clampTarif(e.target.value === "" ? 0 : Number(e.target.value)) })}
              />
            </div>
          ))}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle className="text-base">Rekap per Kategori (DPP)</CardTitle>
          <CardDescription>
            Sumber: transaksi_history dengan referensi_type &apos;nota&apos; dan &apos;operasional&apos;. Pilih &quot;Jenis Pajak&quot; per kategori untuk
            estimasi di bawah.
          </CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          {report.isLoading ? (
            <div className="space-y-2">
              <Skeleton className="h-6 w-1/3" />
              <Skeleton className="h-32 w-full" />
            </div>
          ) : data ? (
            <>
              <div className="flex flex-wrap justify-between gap-2 text-sm">
                <span>Periode: {periodLabel}</span>
                <span className="font-semibold" data-testid="total-dpp">
                  Total DPP: {partial !== undefined ? <UnreadFigure error={partial} /> : formatCurrency(totalDpp)}
                </span>
              </div>
              {partial !== undefined && (
                <div data-testid="pajak-partial">
                  <ReadFailed error={partial} onRetry={() => void report.refetch()} className="items-start text-left" />
                  <p className="text-sm text-muted-foreground">{PARTIAL_NOTE}</p>
                </div>
              )}
              {rows.length === 0 ? (
                partial === undefined && <p className="text-sm text-muted-foreground">Tidak ada data untuk periode ini.</p>
              ) : (
                <>
                  {notaRows.length > 0 && (
                    <RekapSection
                      title="Pembayaran Nota"
                      subtotalLabel="Subtotal Pembayaran Nota"
                      rows={notaRows}
                      mapping={mapping}
                      onChoose={choose}
                      unread={partial}
                    />
                  )}
                  {opsRows.length > 0 && (
                    <RekapSection
                      title="Pengeluaran Operasional"
                      subtotalLabel="Subtotal Operasional"
                      rows={opsRows}
                      mapping={mapping}
                      onChoose={choose}
                      unread={partial}
                    />
                  )}
                </>
              )}
            </>
          ) : report.isError ? (
            <ReadFailed error={report.error} onRetry={() => void report.refetch()} />
          ) : (
            <p className="text-sm text-muted-foreground">Pilih periode dan pastikan ada data.</p>
          )}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle className="text-base">Rekap Perhitungan Pajak Terutang (Estimasi SPT Masa)</CardTitle>
          <CardDescription>
            Estimasi pajak terutang berdasarkan DPP per kategori dan tarif yang diatur di atas. Gunakan sebagai acuan pelaporan SPT Masa (e-Filing / e-Bupot
            / e-Faktur).
          </CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          {report.isError ? (
            <ReadFailed error={report.error} />
          ) : partial !== undefined ? (
            <ReadFailed error={partial} />
          ) : rows.length === 0 ? (
            <p className="text-sm text-muted-foreground">Isi data periode dan pilih Jenis Pajak per kategori di atas.</p>
          ) : estimasi.length === 0 ? (
            <p className="text-sm text-muted-foreground">Belum ada kategori yang dipetakan ke PPh 21/22/23/PPN.</p>
          ) : (
            <>
              <Table data-testid="estimasi-pajak">
                <TableHeader>
                  <TableRow>
                    <TableHead>Jenis Pajak</TableHead>
                    <TableHead className="text-right">DPP (Rp)</TableHead>
                    <TableHead className="text-right">Tarif (%)</TableHead>
                    <TableHead className="text-right">Pajak Terutang (Rp)</TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {estimasi.map((e) => (
                    <TableRow key={e.jenis}>
                      <TableCell>{JENIS_LABEL[e.jenis]}</TableCell>
                      <TableCell className="text-right tabular-nums">{formatCurrency(e.dpp)}</TableCell>
                      <TableCell className="text-right tabular-nums">{e.tarif}</TableCell>
                      <TableCell className="text-right tabular-nums">{formatCurrency(e.pajak)}</TableCell>
                    </TableRow>
                  ))}
                </TableBody>
                <TableFooter>
                  <TableRow>
                    <TableCell colSpan={3}>Total Pajak Terutang</TableCell>
                    <TableCell className="text-right tabular-nums">{formatCurrency(totalPajak)}</TableCell>
                  </TableRow>
                </TableFooter>
              </Table>
              <div className="grid gap-3 sm:grid-cols-3">
                {[
                  ["Total DPP (Semua)", totalDpp],
                  ["Total Pajak Terutang", totalPajak],
                  ["Nett Setelah Pajak", totalDpp - totalPajak],
                ].map(([label, value]) => (
                  <div key={label} className="rounded-md border p-3">
                    <div className="text-xs text-muted-foreground">{label}</div>
                    <div className="text-lg font-semibold tabular-nums">{formatCurrency(value as number)}</div>
                  </div>
                ))}
              </div>
            </>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
