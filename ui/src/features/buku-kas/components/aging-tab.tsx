import { useQuery } from "@tanstack/react-query";
import { ReadFailed } from "@/components/list/read-failed";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { cn } from "@/lib/utils";
import { reportQueries, type AgingSide, type BucketKey } from "../api/buku-kas-report-service";
import { signedRupiah } from "../lib/periode";
import { Loading, Tag } from "./report-bits";
import { formatCalendarDay } from "@/lib/calendar-day";

const BUCKETS: [BucketKey, string][] = [
  ["0_30", "0–30 hari"],
  ["31_60", "31–60 hari"],
  ["61_90", "61–90 hari"],
  ["90_plus", "90+ hari"],
];
const WARN = new Set<string>(["61_90", "90_plus"]);
const SHOWN_ITEMS = 20;

const HELP = [
  { label: "Apa ini?", body: "Umur utang dan piutang yang masih terbuka, untuk melihat mana yang perlu ditagih atau dibayar lebih dulu." },
  { label: "Cara hitung umur", body: "Hari sejak tanggal utang/piutang terjadi (tanggal_terjadi) sampai tanggal snapshot, bukan sejak jatuh tempo; yang tanpa jatuh tempo ikut dihitung." },
  { label: "Bucket", body: "0–30 hari, 31–60 hari, 61–90 hari (perlu perhatian) dan 90+ hari (kritis)." },
  { label: "Tanggal snapshot", body: "Hari ini untuk bulan berjalan; hari terakhir bulan untuk bulan yang sudah lewat." },
];

function Side({ title, side }: { title: string; side: AgingSide | undefined }) {
  return (
    <Card className="gap-2 py-4" data-testid={`aging-${title.toLowerCase()}`}>
      <CardHeader className="px-4">
        <CardTitle className="text-sm text-muted-foreground">{title}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-1 px-4">
        <div className="text-2xl font-bold tabular-nums">{signedRupiah(side?.totalOutstanding)}</div>
        <div className="text-xs text-muted-foreground">{side?.countAktif ?? 0} aktif</div>
        {BUCKETS.map(([key, label]) => {
          const b = side?.[key] ?? { count: 0, total: 0 };
          return (
            <div key={key} className="flex justify-between text-sm">
              <span className={cn(WARN.has(key) && b.count > 0 && "font-medium text-amber-700")}>
                {label}
                {b.count > 0 && ` (${b.count})`}
              </span>
              <span className="tabular-nums">{signedRupiah(b.total)}</span>
            </div>
          );
        })}
      </CardContent>
    </Card>
  );
}

export function AgingTab({ asOf }: { asOf: string }) {
  const q = useQuery(reportQueries.aging(asOf));
  if (q.isLoading) return <Loading />;
  if (q.error && !q.data) return <ReadFailed error={q.error} onRetry={() => void q.refetch()} />;
  if (!q.data) return null;
  const a = q.data;
  const items = a.items ?? [];
  const label = (key: string) => BUCKETS.find(([k]) => k === key)?.[1] ?? key;
  return (
    <div className="space-y-4" data-testid="tab-aging">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-lg font-semibold">Aging Utang &amp; Piutang</h2>
        <InfoPopover title="Tentang Aging" sections={HELP} align="start" />
        <Tag tone="blue">Per {formatCalendarDay(a.asOf, "d MMMM yyyy")}</Tag>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <Side title="Utang" side={a.utang} />
        <Side title="Piutang" side={a.piutang} />
      </div>
      <Card className="gap-2 py-4">
        <CardHeader className="flex flex-row items-center justify-between px-4">
          <CardTitle className="text-sm">Detail (paling tua dulu)</CardTitle>
          <span className="text-xs text-muted-foreground">{items.length} item aktif</span>
        </CardHeader>
        <CardContent className="px-4">
          {items.length === 0 ? (
            <p className="text-sm text-muted-foreground">Tidak ada utang/piutang aktif.</p>
          ) : (
            <ul className="divide-y">
              {items.slice(0, SHOWN_ITEMS).map((it) => (
                <li key={it.id} className="flex items-center justify-between gap-2 py-2 text-sm">
                  <div>
                    <div className="font-medium">{it.pihakNama}</div>
                    <div className="text-xs text-muted-foreground">{[it.jenis, it.pihakType, `${it.umurHari}h`].join(" · ")}</div>
                  </div>
                  <div className="flex items-center gap-3">
                    <span className={cn("text-xs", WARN.has(it.bucket) ? "font-medium text-amber-700" : "text-muted-foreground")}>{label(it.bucket)}</span>
                    <span className="font-semibold tabular-nums">{signedRupiah(it.nominalSisa)}</span>
                  </div>
                </li>
              ))}
              {items.length > SHOWN_ITEMS && <li className="py-2 text-xs text-muted-foreground">+ {items.length - SHOWN_ITEMS} item lainnya</li>}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
