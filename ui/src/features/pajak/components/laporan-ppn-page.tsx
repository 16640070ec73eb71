import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency, formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import { beritaAcaraKeys, beritaAcaraService, type PpnMasaRow } from "@/entities/berita-acara/api";
import { NAMA_BULAN, ppnBadge, recentYears } from "../lib/pajak-rules";
import { CatatSetoranPpnDialog } from "./catat-setoran-ppn-dialog";

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function SummaryCard({ title, value, className, children }: { title: string; value: number; className?: string; children?: React.ReactNode }) {
  return (
    <Card>
      <CardHeader className="pb-2">
        <CardTitle className="text-sm font-medium text-muted-foreground">{title}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-1">
        {/* The currency's no-break space becomes a plain one: a narrow card wraps after "Rp", not outside the card. */}
        <div className={cn("text-xl font-bold break-words tabular-nums", className)} data-testid="summary-amount">
          {formatCurrency(value).replace(/\u00a0/g, " ")}
        </div>
        <div className="space-y-0.5 text-xs text-muted-foreground">{children}</div>
      </CardContent>
    </Card>
  );
}

export function LaporanPpnPage() {
  const current = new Date().getFullYear();
  const [tahun, setTahun] = useState(current);
  const [setor, setSetor] = useState<PpnMasaRow | null>(null);
  const report = useQuery({
    queryKey: [...beritaAcaraKeys.laporanPpnMasa, tahun],
    queryFn: () => beritaAcaraService.getLaporanPpnMasa(tahun),
    retry: false,
  });
  const r = report.data?.ringkasan ?? {};
  const last = report.data?.ringkasanTahunLalu ?? {};
  const rows = (report.data?.masa ?? []).filter((m) => num(m.ppnKeluaran) > 0 || num(m.ppnDisetor) > 0);

  return (
    <div className="space-y-4" data-testid="laporan-ppn-page">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex items-start gap-2">
          <div>
            <h1 className="text-2xl font-bold tracking-tight">Laporan PPN</h1>
            <p className="text-sm text-muted-foreground">PPN keluaran terutang vs disetor per masa pajak (bulan).</p>
          </div>
          <InfoPopover
            title="Tentang Laporan PPN"
            footer="Terutang dari BA selesai · e-Faktur = progres Coretax · setoran per masa."
            sections={[
              {
                label: "Apa ini",
                body: "Ringkasan PPN yang disetor sendiri oleh CV Varlo ke negara, per masa pajak (bulan). PPN terutang berasal dari BA yang rekonsiliasinya selesai dan muncul begitu BA selesai, tanpa menunggu e-Faktur.",
              },
              {
                label: "Cara baca",
                body: (
                  <ul className="list-disc space-y-1 pl-4">
                    <li>PPN Terutang = total PPN dari BA yang selesai di masa itu (yang wajib disetor, bukan total tagihan ke mill).</li>
                    <li>BA / e-Faktur = BA selesai dibanding e-Faktur yang sudah dibuat (kuning = ada yang belum dibuat di Coretax).</li>
                    <li>Disetor / Sisa = yang sudah dibayar lewat &quot;Catat setoran&quot; dibanding yang belum.</li>
                    <li>Jatuh tempo = akhir bulan berikutnya (PPN Mei disetor paling lambat akhir Juni).</li>
                  </ul>
                ),
              },
              {
                label: "Tips",
                body: "Bila mill terlambat membayar, PPN tetap harus disetor lebih dulu agar tidak kena denda keterlambatan. PPh dipotong oleh mill dan di sini hanya ditampilkan untuk rekap akhir tahun.",
              },
            ]}
          />
        </div>
        <SearchableSelect<number>
          label="Tahun"
          className="w-40"
          items={recentYears(5)}
          value={String(tahun)}
          onSelect={(y) => setTahun(y ? Number(y) : current)}
          searchPlaceholder="Cari tahun..."
          itemKey={(y) => String(y)}
          itemLabel={(y) => String(y)}
        />
      </div>

      {report.isLoading ? (
        <>
          <div className="grid gap-3 sm:grid-cols-2 xl:grid-cols-4">
            {Array.from({ length: 4 }, (_, i) => (
              <Skeleton key={i} className="h-28 w-full" />
            ))}
          </div>
          <Skeleton className="h-64 w-full" />
        </>
      ) : report.isError ? (
        <Card className="border-dashed">
          <CardContent className="py-8 text-center text-sm text-muted-foreground" data-testid="laporan-ppn-error">
            {getErrorMessage(report.error, "Gagal memuat laporan PPN.")}
          </CardContent>
        </Card>
      ) : (
        <>
          <div className="grid gap-3 sm:grid-cols-2 xl:grid-cols-4">
            <SummaryCard title={`PPN Terutang ${tahun}`} value={num(r.totalPpnKeluaran)}>
              <div>Sudah di-e-Faktur: {formatCurrency(num(r.totalPpnSudahFaktur))}</div>
              <div>
                Tahun {tahun - 1}: {formatCurrency(num(last.totalPpnKeluaran))}
              </div>
            </SummaryCard>
            <SummaryCard title="Sudah Disetor" value={num(r.totalPpnDisetor)} className="text-green-600">
              <div>
                Tahun {tahun - 1}: {formatCurrency(num(last.totalPpnDisetor))}
              </div>
            </SummaryCard>
            <SummaryCard title="Belum Disetor" value={num(r.totalPpnSisa)} className={num(r.totalPpnSisa) > 0 ? "text-amber-600" : ""}>
              <div>PPN keluaran − disetor</div>
            </SummaryCard>
            <SummaryCard title="PPh Dipotong Mill" value={num(r.totalPphDipotong)}>
              <div>Info — rekap akhir tahun</div>
            </SummaryCard>
          </div>

          {rows.length === 0 ? (
            <Card className="border-dashed">
              <CardContent className="py-8 text-center text-sm text-muted-foreground">Belum ada BA selesai atau setoran PPN di tahun ini.</CardContent>
            </Card>
          ) : (
            <Card>
              <CardContent className="p-0">
                <Table>
                  <TableHeader>
                    <TableRow>
                      <TableHead>Masa</TableHead>
                      <TableHead>BA / e-Faktur</TableHead>
                      <TableHead className="text-right">DPP</TableHead>
                      <TableHead className="text-right">PPN Terutang</TableHead>
                      <TableHead className="text-right">Disetor</TableHead>
                      <TableHead className="text-right">Sisa</TableHead>
                      <TableHead>Jatuh Tempo Setor</TableHead>
                      <TableHead>Status</TableHead>
                      <TableHead>Aksi</TableHead>
                    </TableRow>
                  </TableHeader>
                  <TableBody>
                    {rows.map((m) => {
                      const badge = ppnBadge(m.status);
                      const sisa = num(m.ppnSisa);
                      return (
                        <TableRow key={m.masa} data-testid={`ppn-masa-${m.masa}`}>
                          <TableCell className="font-medium">{NAMA_BULAN[m.bulan - 1] ?? m.masa}</TableCell>
                          <TableCell title="BA selesai / e-Faktur dibuat">
                            {num(m.nBa)} / <span className={num(m.nFaktur) < num(m.nBa) ? "text-amber-600" : ""}>{num(m.nFaktur)}</span>
                          </TableCell>
                          <TableCell className="text-right tabular-nums text-muted-foreground">{formatCurrency(num(m.dpp))}</TableCell>
                          <TableCell className="text-right tabular-nums">{formatCurrency(num(m.ppnKeluaran))}</TableCell>
                          <TableCell className="text-right tabular-nums text-green-600">{formatCurrency(num(m.ppnDisetor))}</TableCell>
                          <TableCell className={cn("text-right tabular-nums", sisa > 0 ? "text-amber-600" : sisa < 0 ? "text-blue-600" : "")}>
                            {formatCurrency(sisa)}
                          </TableCell>
                          <TableCell className="whitespace-nowrap">{formatDate(m.jatuhTempo ?? null)}</TableCell>
                          <TableCell>
                            <Badge className={badge.className} data-testid="ppn-status">
                              {badge.label}
                            </Badge>
                          </TableCell>
                          <TableCell>
                            {num(m.ppnKeluaran) > 0 && (
                              <Button size="sm" variant="outline" onClick={() => setSetor(m)}>
                                Catat setoran
                              </Button>
                            )}
                          </TableCell>
                        </TableRow>
                      );
                    })}
                  </TableBody>
                </Table>
              </CardContent>
            </Card>
          )}
        </>
      )}
      <CatatSetoranPpnDialog row={setor} open={setor !== null} onClose={() => setSetor(null)} />
    </div>
  );
}
