import { useNavigate } from "@tanstack/react-router";
import {
  ArrowRightIcon,
  BanknoteIcon,
  CircleCheckIcon,
  CreditCardIcon,
  FileCheckIcon,
  FilePlusCornerIcon,
  FilePlusIcon,
  GitCompareArrowsIcon,
  HandCoinsIcon,
  InfoIcon,
  type LucideIcon,
  NotebookPenIcon,
  PackageIcon,
  TriangleAlertIcon,
  WalletIcon,
} from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { ReadFailed } from "@/components/list/read-failed";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { useIsBuilt } from "@/lib/built-routes";
import { formatCurrency, formatDate, formatNumber } from "@/lib/format";
import { hasElevatedRole } from "@/lib/roles";
import { numberOr0 } from "@/lib/numbers";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { kasReadFailure, type Dashboard, type DashboardAlert, type UserActivity } from "../api/dashboard-service";
import { useDashboard, useDashboardInsights, useUserActivity } from "../api/use-dashboard";
import { ACTIVITY_PERIODS, cashBarPercent, greeting, greetingName, type ActivityPeriod } from "../lib/dashboard";
import { StatCard, InsightCard } from "./dashboard-cards";
import { WeeklyChart } from "./weekly-chart";

/** A screen's address, or nothing while that screen is not built: then the card is not a link. */
function useGo(): (path: string) => (() => void) | undefined {
  const navigate = useNavigate();
  const isBuilt = useIsBuilt();
  return (path: string) => (isBuilt(path) ? () => void navigate({ to: path } as never) : undefined);
}

const capitalised = (text: string) => text.replace(/(^|\s)(\p{L})/gu, (_m, space: string, letter: string) => space + letter.toUpperCase());

export function DashboardPage() {
  const dashboard = useDashboard();
  const user = useAuthStore((s) => s.user);
  const elevated = hasElevatedRole(user?.roles);
  const go = useGo();
  // The first frame that shows the cards after the answer.
  useEffect(() => {
    if (!dashboard.data) return;
    const frame = requestAnimationFrame(() => performance.mark("dashboard-cards-painted"));
    return () => cancelAnimationFrame(frame);
  }, [dashboard.data]);

  if (dashboard.isError)
    return (
      <Alert variant="destructive" className="max-w-xl">
        <TriangleAlertIcon />
        <AlertTitle>Error</AlertTitle>
        <AlertDescription>Gagal memuat data dashboard. Silakan refresh halaman.</AlertDescription>
      </Alert>
    );

  const d: Dashboard = dashboard.data ?? {};
  const loading = dashboard.isLoading;
  return (
    <div className="flex flex-col gap-6">
      <Greeting nama={greetingName(user)} />
      <HeadlineCards d={d} loading={loading} go={go} />
      <Insights go={go} />
      {elevated && <TeamActivity />}
      <div className="grid gap-6 lg:grid-cols-2">
        <CashSummary d={d} loading={loading} />
        <Card>
          <CardHeader>
            <CardTitle>Transaksi Mingguan</CardTitle>
          </CardHeader>
          <CardContent>{loading ? <Skeleton className="h-[280px] w-full" /> : <WeeklyChart days={d.transaksiMingguan ?? []} />}</CardContent>
        </Card>
      </div>
      <div className="grid gap-6 lg:grid-cols-2">
        <Alerts alerts={d.alerts ?? []} loading={loading} go={go} />
        <QuickActions go={go} />
      </div>
    </div>
  );
}

function Greeting({ nama }: { nama: string }) {
  const [now] = useState(() => new Date());
  return (
    <div>
      <div className="flex items-center gap-1">
        <h1 className="text-2xl font-bold tracking-tight">{`${greeting(now)}, ${nama} 👋`}</h1>
        <InfoPopover
          title="Tentang Dashboard"
          align="start"
          sections={[
            { label: "Apa ini", body: "Halaman ringkasan — gambaran cepat kondisi bisnis hari ini: kas, pembelian, dan aktivitas terbaru." },
            { label: "Isi", body: "Kartu ringkasan kas & transaksi plus grafik mingguan. Angka diambil dari data terbaru yang sudah tersinkron." },
            { label: "Tips", body: "Untuk detail, buka menu terkait di sidebar (Buku Kas, Laporan, dll)." },
          ]}
        />
      </div>
      <p className="text-sm text-muted-foreground">{capitalised(formatDate(now, "EEEE, d MMMM yyyy"))}</p>
    </div>
  );
}

type Go = (path: string) => (() => void) | undefined;

export function HeadlineCards({ d, loading, go }: { d: Dashboard; loading: boolean; go: Go }) {
  const s = d.stats ?? {};
  return (
    <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4" data-testid="headline-cards">
      <StatCard
        label="Reflas Hari Ini"
        icon={PackageIcon}
        tone="violet"
        loading={loading}
        value={String(numberOr0(s.reflasHariIni?.jumlah))}
        sub={formatCurrency(numberOr0(s.reflasHariIni?.totalNilai))}
        onClick={go("/reflas")}
      />
      <StatCard
        label="Nota Pending"
        icon={FileCheckIcon}
        tone="amber"
        loading={loading}
        value={`${numberOr0(s.notaPending?.jumlahApproval)} approval`}
        sub={`${numberOr0(s.notaPending?.jumlahBayar)} menunggu bayar`}
        onClick={go("/nota/approval")}
      />
      <StatCard
        label="Saldo Kas"
        icon={WalletIcon}
        tone="emerald"
        loading={loading}
        value={formatCurrency(numberOr0(s.saldoKasCVVarlo))}
        unread={kasReadFailure(d)}
        sub="Total seluruh kas"
        onClick={go("/buku-kas/ringkasan")}
      />
      <StatCard
        label="Kredit Aktif"
        icon={CreditCardIcon}
        tone="blue"
        loading={loading}
        value={formatCurrency(numberOr0(s.kreditAktif?.total))}
        sub={`${numberOr0(s.kreditAktif?.jumlahSupplier)} supplier`}
        // The credit screens have no menu entry: their report is the way in from here.
        onClick={go("/laporan/kredit")}
      />
    </div>
  );
}

function Insights({ go }: { go: Go }) {
  const i = useDashboardInsights();
  return (
    <div className="grid gap-4 sm:grid-cols-3">
      <InsightCard
        label="Potensi Salah Bayar"
        icon={TriangleAlertIcon}
        tone="rose"
        loading={i.isLoading}
        count={i.salahBayar.count}
        amount={i.salahBayar.nominal > 0 ? formatCurrency(i.salahBayar.nominal) : undefined}
        error={i.salahBayar.error}
        onClick={go("/berita-acara/salah-bayar")}
      />
      <InsightCard
        label="BA Perlu Tindakan"
        icon={GitCompareArrowsIcon}
        tone="amber"
        loading={i.isLoading}
        count={i.baPerluTindakan.count}
        amount="ada selisih"
        error={i.baPerluTindakan.error}
        onClick={go("/berita-acara/rekonsiliasi")}
      />
      <InsightCard
        label="Piutang Outstanding"
        icon={HandCoinsIcon}
        tone="blue"
        loading={i.isLoading}
        count={i.piutang.count}
        amount={i.piutang.nominal > 0 ? formatCurrency(i.piutang.nominal) : undefined}
        error={i.piutang.error}
        onClick={go("/buku-kas/utang-piutang")}
      />
    </div>
  );
}

function TeamActivity() {
  const { period, setPeriod, query } = useUserActivity(true);
  const rows: UserActivity[] | undefined = query.data;
  const right = "text-right tabular-nums";
  return (
    <Card data-testid="team-activity">
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-3">
        <CardTitle>Aktivitas Tim</CardTitle>
        <div className="flex gap-1" role="group" aria-label="Periode aktivitas">
          {ACTIVITY_PERIODS.map((p) => (
            <Button
              key={p.id}
              size="sm"
              variant={period === p.id ? "default" : "outline"}
              aria-pressed={period === p.id}
              onClick={() => setPeriod(p.id as ActivityPeriod)}
            >
              {p.label}
            </Button>
          ))}
        </div>
      </CardHeader>
      <CardContent>
        {query.isLoading ? (
          <div className="flex flex-col gap-2">
            <Skeleton className="h-8 w-full" />
            <Skeleton className="h-8 w-full" />
            <Skeleton className="h-8 w-full" />
          </div>
        ) : !rows ? (
          <ReadFailed error={query.error} onRetry={() => void query.refetch()} />
        ) : rows.length === 0 ? (
          <p className="py-6 text-center text-sm text-muted-foreground">Belum ada aktivitas pada periode ini.</p>
        ) : (
          <div className="max-h-80 overflow-auto">
            <Table>
              <TableHeader className="sticky top-0 bg-card">
                <TableRow>
                  <TableHead>Nama</TableHead>
                  <TableHead>Role</TableHead>
                  <TableHead className={right}>Reflas</TableHead>
                  <TableHead className={right}>Nota dibuat</TableHead>
                  <TableHead className={right}>Nota di-ACC</TableHead>
                  <TableHead className={right}>BA</TableHead>
                  <TableHead className={right}>Total</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((r, i) => (
                  <TableRow key={typeof r.userId === "string" ? r.userId : i}>
                    <TableCell className="font-medium">{String(r.nama ?? "-")}</TableCell>
                    <TableCell>
                      <Badge variant="secondary">{String(r.role ?? "-")}</Badge>
                    </TableCell>
                    <TableCell className={right}>{formatNumber(r.reflasDibuat)}</TableCell>
                    <TableCell className={right}>{formatNumber(r.notaDibuat)}</TableCell>
                    <TableCell className={right}>{formatNumber(r.notaDiACC)}</TableCell>
                    <TableCell className={right}>{formatNumber(r.baDiinput)}</TableCell>
                    <TableCell className={cn(right, "font-semibold")}>{formatNumber(r.totalAktivitas)}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

function CashSummary({ d, loading }: { d: Dashboard; loading: boolean }) {
  const kas = d.ringkasanKas ?? {};
  const rows = useMemo(() => (Array.isArray(kas.kategori) ? kas.kategori : []), [kas.kategori]);
  const unread = kasReadFailure(d);
  return (
    <Card data-testid="ringkasan-kas">
      <CardHeader>
        <CardTitle>Ringkasan Kas</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {loading ? (
          Array.from({ length: 4 }, (_, i) => <Skeleton key={i} className="h-8 w-full" />)
        ) : unread ? (
          <ReadFailed error={unread} />
        ) : (
          <>
            {rows.map((k, i) => {
              const pct = cashBarPercent(k.saldoAkhir, kas.total);
              return (
                <div key={typeof k.kasId === "string" ? k.kasId : i} className="flex flex-col gap-1">
                  <div className="flex justify-between gap-2 text-sm">
                    <span>{typeof k.kasNama === "string" && k.kasNama !== "" ? k.kasNama : "-"}</span>
                    <span className="tabular-nums">{formatCurrency(numberOr0(k.saldoAkhir))}</span>
                  </div>
                  <div className="h-1.5 rounded-full bg-muted">
                    <div className="h-1.5 rounded-full bg-emerald-500" style={{ width: `${pct}%` }} data-testid="kas-bar" />
                  </div>
                </div>
              );
            })}
            <div className="flex justify-between border-t pt-3 text-base font-semibold">
              <span>Total</span>
              <span className="tabular-nums">{formatCurrency(numberOr0(kas.total))}</span>
            </div>
          </>
        )}
      </CardContent>
    </Card>
  );
}

const ALERT_TONES: Record<string, string> = {
  error: "border-rose-200 bg-rose-50 text-rose-900 dark:bg-rose-950/40 dark:text-rose-200",
  warning: "border-amber-200 bg-amber-50 text-amber-900 dark:bg-amber-950/40 dark:text-amber-200",
  info: "border-blue-200 bg-blue-50 text-blue-900 dark:bg-blue-950/40 dark:text-blue-200",
};

function Alerts({ alerts, loading, go }: { alerts: DashboardAlert[]; loading: boolean; go: Go }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Peringatan &amp; Reminder</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        {loading ? (
          <>
            <Skeleton className="h-10 w-full" />
            <Skeleton className="h-10 w-full" />
          </>
        ) : alerts.length === 0 ? (
          <div className="flex flex-col items-center gap-1 rounded-lg border border-dashed py-6 text-center">
            <CircleCheckIcon className="size-6 text-emerald-600" />
            <span className="font-medium">Semua baik</span>
            <span className="text-sm text-muted-foreground">Tidak ada peringatan atau reminder saat ini.</span>
          </div>
        ) : (
          alerts.map((a, i) => {
            const open = typeof a.actionUrl === "string" && a.actionUrl !== "" ? go(a.actionUrl) : undefined;
            const Icon = a.type === "info" ? InfoIcon : TriangleAlertIcon;
            return (
              <button
                key={typeof a.id === "string" ? a.id : i}
                type="button"
                disabled={!open}
                onClick={open}
                className={cn(
                  "flex w-full items-center gap-2 rounded-lg border px-3 py-2 text-left text-sm enabled:cursor-pointer",
                  ALERT_TONES[a.type] ?? ALERT_TONES.info,
                )}
              >
                <Icon className="size-4 shrink-0" />
                <span className="flex-1">{String(a.message ?? "")}</span>
                {open && <ArrowRightIcon className="size-4 shrink-0" />}
              </button>
            );
          })
        )}
      </CardContent>
    </Card>
  );
}

const QUICK: readonly { label: string; icon: LucideIcon; path: string }[] = [
  { label: "Input Berita Acara", icon: FilePlusCornerIcon, path: "/berita-acara/input" },
  { label: "Input Reflas", icon: FilePlusIcon, path: "/reflas/bulk-create" },
  { label: "Buat Nota", icon: NotebookPenIcon, path: "/nota/buat" },
  { label: "Rekonsiliasi BA", icon: GitCompareArrowsIcon, path: "/berita-acara/rekonsiliasi" },
  { label: "Ambil Modal", icon: BanknoteIcon, path: "/kas/ambil-modal" },
];

function QuickActions({ go }: { go: Go }) {
  // A quick action whose screen is not built yet is left out.
  const shown = QUICK.flatMap((q) => {
    const open = go(q.path);
    return open ? [{ ...q, open }] : [];
  });
  return (
    <Card>
      <CardHeader>
        <CardTitle>Aksi Cepat</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        {shown.map(({ label, icon: Icon, open }) => (
          <Button key={label} variant="outline" className="w-full justify-start" onClick={open}>
            <Icon /> {label}
          </Button>
        ))}
      </CardContent>
    </Card>
  );
}
