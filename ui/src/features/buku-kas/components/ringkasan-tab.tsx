import { useQuery } from "@tanstack/react-query";
import { ReadFailed } from "@/components/list/read-failed";
import { Link } from "@tanstack/react-router";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { formatCurrency } from "@/lib/format";
import { cn } from "@/lib/utils";
import { reportQueries, type Ringkasan } from "../api/buku-kas-report-service";
import { dueBadge, signedRupiah, toneOf, type DueTone } from "../lib/periode";
import { Loading, Tag } from "./report-bits";

const DOKUMEN_KATEGORI = [
  ["legal", "Legal"],
  ["kontrak", "Kontrak"],
  ["keuangan", "Keuangan"],
  ["operasional", "Operasional"],
] as const;

const DUE_TONE: Record<DueTone, "muted" | "red" | "amber"> = { none: "muted", overdue: "red", today: "amber", soon: "amber", later: "muted" };

function OutstandingCard({ title, side }: { title: string; side: Ringkasan["utangPiutang"]["utang"] }) {
  return (
    <Card className="gap-2 py-4">
      <CardHeader className="px-4">
        <CardTitle className="text-sm text-muted-foreground">{title}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 px-4">
        <div className="text-2xl font-bold tabular-nums">{signedRupiah(side?.totalOutstanding)}</div>
        <div className="flex gap-2">
          <Tag tone="amber">{side?.countAktif ?? 0} aktif</Tag>
          <Tag tone="green">{side?.countLunas ?? 0} lunas</Tag>
        </div>
      </CardContent>
    </Card>
  );
}

export function RingkasanTab({ periode }: { periode: string }) {
  const q = useQuery(reportQueries.ringkasan(periode));
  if (q.isLoading) return <Loading />;
  if (q.error && !q.data) return <ReadFailed error={q.error} onRetry={() => void q.refetch()} />;
  const data = q.data;
  if (!data) return null;
  const { modalPeriode, arusKas, utangPiutang, dokumen } = data;
  const due = (utangPiutang?.jatuhTempoSegera ?? []).slice(0, 5);
  const now = new Date();
  return (
    <div className="grid gap-4 md:grid-cols-2" data-testid="tab-ringkasan">
      <Card className="gap-2 py-4">
        <CardHeader className="flex flex-row items-center justify-between px-4">
          <CardTitle className="text-sm text-muted-foreground">Aset non-kas</CardTitle>
          <Tag tone="blue">Derived</Tag>
        </CardHeader>
        <CardContent className="space-y-2 px-4">
          <div className="text-2xl font-bold tabular-nums">{signedRupiah(modalPeriode?.totalAsetNonKas)}</div>
          <Tag>{(modalPeriode?.asetNonKas ?? []).length} aset tercatat</Tag>
        </CardContent>
      </Card>

      <Card className="gap-2 py-4">
        <CardHeader className="flex flex-row items-center justify-between px-4">
          <div className="flex items-center gap-1">
            <CardTitle className="text-sm text-muted-foreground">Arus kas periode</CardTitle>
            <InfoPopover
              title="Tentang Arus Kas (kartu ringkas)"
              sections={[
                { label: "Masuk", body: "Modal masuk + uang dari mill (manual & via berita acara) + debit akuntansi." },
                { label: "Keluar", body: "Kredit transaksi: pembayaran nota dan operasional." },
                { label: "Bersih", body: "Masuk − keluar. Rinciannya ada di tab Arus Kas." },
              ]}
            />
          </div>
          <span className="text-xs text-muted-foreground">{arusKas?.countTransaksi ?? 0} transaksi</span>
        </CardHeader>
        {/* Three amounts side by side while they fit, else one under another: a figure is never cut or overlapped. */}
        <CardContent className="flex flex-wrap gap-x-6 gap-y-2 px-4" data-testid="arus-kas-amounts">
          <div>
            <div className="text-xs text-muted-foreground">Masuk</div>
            <div className="font-semibold whitespace-nowrap tabular-nums text-emerald-700">{signedRupiah(arusKas?.totalMasuk)}</div>
          </div>
          <div>
            <div className="text-xs text-muted-foreground">Keluar</div>
            <div className="font-semibold whitespace-nowrap tabular-nums text-red-700">{signedRupiah(arusKas?.totalKeluar)}</div>
          </div>
          <div>
            <div className="text-xs text-muted-foreground">Bersih</div>
            <div className={cn("font-bold whitespace-nowrap tabular-nums", toneOf(arusKas?.bersih))} data-testid="ringkasan-bersih">
              {signedRupiah(arusKas?.bersih)}
            </div>
          </div>
        </CardContent>
      </Card>

      <OutstandingCard title="Utang" side={utangPiutang?.utang} />
      <OutstandingCard title="Piutang" side={utangPiutang?.piutang} />

      <Card className="gap-2 py-4">
        <CardHeader className="px-4">
          <CardTitle className="text-sm">Jatuh Tempo Segera</CardTitle>
        </CardHeader>
        <CardContent className="px-4">
          {due.length === 0 ? (
            <p className="text-sm text-muted-foreground">Tidak ada utang/piutang yang akan jatuh tempo.</p>
          ) : (
            <ul className="divide-y">
              {due.map((d) => {
                const badge = dueBadge(d.jatuhTempo, now);
                return (
                  <li key={d.id} className="flex items-center justify-between gap-2 py-2 text-sm">
                    <div>
                      <div className="font-medium">{d.pihakNama}</div>
                      <div className="text-xs text-muted-foreground">
                        {d.jenis} · sisa {formatCurrency(d.nominalSisa)}
                      </div>
                    </div>
                    <Tag tone={DUE_TONE[badge.tone]} className={badge.tone === "later" ? "bg-background text-foreground" : undefined}>
                      {badge.text}
                    </Tag>
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>

      <Card className="gap-2 py-4">
        <CardHeader className="flex flex-row items-center justify-between px-4">
          <CardTitle className="text-sm">Dokumen Penting</CardTitle>
          <Link to="/$" params={{ _splat: "buku-kas/dokumen" }} className="text-xs text-primary hover:underline">
            Lihat semua →
          </Link>
        </CardHeader>
        <CardContent className="space-y-3 px-4">
          <div className="grid grid-cols-2 gap-2 xl:grid-cols-4" data-testid="dokumen-kategori">
            {DOKUMEN_KATEGORI.map(([key, label]) => (
              <div key={key} className="min-w-0 rounded-md border p-2 text-center">
                <div className="text-lg font-semibold">{dokumen?.perKategori?.[key] ?? 0}</div>
                <div className="text-xs text-muted-foreground">{label}</div>
              </div>
            ))}
          </div>
          <ul className="space-y-1 text-sm">
            {(dokumen?.recent ?? []).slice(0, 5).map((d) => (
              <li key={d.id} className="flex justify-between gap-2">
                <span className="truncate">{d.nama}</span>
                <span className="text-xs text-muted-foreground">{DOKUMEN_KATEGORI.find(([k]) => k === d.kategori)?.[1] ?? d.kategori}</span>
              </li>
            ))}
          </ul>
        </CardContent>
      </Card>
    </div>
  );
}
