import { useNavigate } from "@tanstack/react-router";
import {
  ArrowRightIcon,
  ArrowUpRightIcon,
  CircleCheckIcon,
  CopyIcon,
  Loader2Icon,
  LockIcon,
  RefreshCwIcon,
  ShieldCheckIcon,
  TriangleAlertIcon,
  WrenchIcon,
} from "lucide-react";
import { useState } from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { ReadFailed } from "@/components/list/read-failed";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Skeleton } from "@/components/ui/small";
import {
  useBaKembar,
  useBaTanpaMill,
  useDataHealthFixes,
  useDataHealthSummary,
  useMillsTanpaPt,
  useReflasBermasalah,
} from "@/entities/data-health/api";
import { formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import { presetReflasFilters } from "@/stores/saved-filters";
import { dataHealthSteps, reflasJump } from "../lib/steps";

const HELP = [
  {
    label: "Apa ini",
    body: "Halaman ini mendeteksi data lama yang belum sesuai aturan sistem (mis. mill belum punya PT, reflas belum punya harga kontrak, BA belum punya mill). Data seperti ini bikin perhitungan tagihan, pembayaran mill, dan e-Faktur jadi salah.",
  },
  {
    label: "Cara pakai",
    body: (
      <ul className="list-disc space-y-0.5 pl-4">
        <li>
          Perbaiki <b>Mill tanpa PT dulu</b> (akar masalah) di Master Mill.
        </li>
        <li>
          Lalu klik <b>Perbaiki otomatis</b> di kartu Reflas (isi PT + harga kontrak).
        </li>
        <li>
          Terakhir <b>Perbaiki otomatis</b> kartu BA (set mill dari reflas).
        </li>
      </ul>
    ),
  },
  {
    label: "Tips",
    body: "Perbaikan otomatis hanya mengisi data yang kosong (tidak menimpa). Aman diulang. Angka di sini dihitung real-time dari server (perlu online).",
  },
];

export function DataHealthStepCard({
  step,
  title,
  count,
  unit = "data",
  description,
  children,
  resolved,
  locked,
  lockReason,
}: {
  step: number;
  title: string;
  count: number;
  unit?: string;
  description: React.ReactNode;
  children?: React.ReactNode;
  resolved?: boolean;
  locked?: boolean;
  lockReason?: string | null;
}) {
  const done = Boolean(resolved) || count === 0;
  const Icon = locked ? LockIcon : done ? CircleCheckIcon : TriangleAlertIcon;
  return (
    <Card
      data-testid={`step-${step}`}
      data-locked={locked ? "true" : "false"}
      aria-disabled={locked || undefined}
      className={cn("border-l-4 gap-3 py-4", locked ? "border-l-muted opacity-60" : done ? "border-l-emerald-500" : "border-l-amber-500")}
    >
      <CardContent className="space-y-3 px-4">
        <div className="flex items-start justify-between gap-3">
          <div className="flex items-center gap-2">
            <span className="flex size-6 items-center justify-center rounded-full bg-muted text-xs font-semibold">{step}</span>
            <Icon className={cn("size-4", locked ? "text-muted-foreground" : done ? "text-emerald-600" : "text-amber-600")} />
            <span className="font-semibold">{title}</span>
          </div>
          <div className={cn("text-2xl font-bold tabular-nums", done ? "text-emerald-600" : "text-amber-600")}>
            {count}
            <span className="ml-1 text-sm font-normal">{done ? "✓" : unit}</span>
          </div>
        </div>
        <p className="text-sm text-muted-foreground">{description}</p>
        {locked ? (
          <div className="flex items-center gap-2 rounded-md bg-muted px-3 py-2 text-sm text-muted-foreground" data-testid="lock-reason">
            <LockIcon className="size-4" />
            {lockReason ?? "Selesaikan langkah sebelumnya dulu."}
          </div>
        ) : (
          !done && children
        )}
      </CardContent>
    </Card>
  );
}

function FixConfirm({
  title,
  children,
  action,
  pending,
  onConfirm,
}: {
  title: string;
  children: React.ReactNode;
  action: string;
  pending: boolean;
  onConfirm: () => void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button size="sm" onClick={() => setOpen(true)} disabled={pending}>
        {pending ? <Loader2Icon className="animate-spin" /> : <WrenchIcon />}
        Perbaiki otomatis
      </Button>
      <AlertDialog open={open} onOpenChange={setOpen}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{title}</AlertDialogTitle>
            <AlertDialogDescription>{children}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Batal</AlertDialogCancel>
            <AlertDialogAction onClick={onConfirm}>{action}</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}

export function MillTanpaPtCard({ count }: { count: number }) {
  const mills = useMillsTanpaPt(count > 0);
  const navigate = useNavigate();
  return (
    <DataHealthStepCard
      step={1}
      title="Mill tanpa PT"
      count={count}
      unit="mill"
      description={
        <>
          Mill <b>wajib</b> punya PT. Tanpa PT, reflas mill ini tidak bisa dapat PT &amp; harga kontrak → tagihan/pembayaran mill jadi salah.
          <b> Perbaiki ini dulu</b> sebelum perbaiki reflas.
        </>
      }
    >
      {mills.error && !mills.data && <ReadFailed error={mills.error} onRetry={() => void mills.refetch()} className="py-2" />}
      <div className="flex flex-wrap gap-1">
        {(mills.data ?? []).map((m) => (
          <Badge key={m.id} variant="secondary">
            {m.kode}
          </Badge>
        ))}
      </div>
      <Button variant="outline" size="sm" onClick={() => void navigate({ to: "/master/mill" })}>
        Buka Master Mill
        <ArrowRightIcon />
      </Button>
    </DataHealthStepCard>
  );
}

export function ReflasBermasalahCard({
  count,
  tanpaPt,
  tanpaHargaKontrak,
  locked,
  lockReason,
}: {
  count: number;
  tanpaPt: number;
  tanpaHargaKontrak: number;
  locked: boolean;
  lockReason: string | null;
}) {
  const rows = useReflasBermasalah(count > 0 && !locked);
  const { fixReflasMutation } = useDataHealthFixes();
  const navigate = useNavigate();
  const open = (r: { noReflas: string; tanggalReflas?: string | null }) => {
    presetReflasFilters(reflasJump(r));
    void navigate({ to: "/reflas" });
  };
  return (
    <DataHealthStepCard
      step={2}
      title="Reflas tanpa PT / harga kontrak"
      count={count}
      unit="reflas"
      locked={locked}
      lockReason={lockReason}
      description={
        <>
          {tanpaPt} reflas tanpa PT · {tanpaHargaKontrak} tanpa harga kontrak mill. Mempengaruhi perhitungan <b>tagihan &amp; pembayaran mill</b> dan{" "}
          <b>laba per mill</b>. Perbaikan: isi PT dari mill + harga kontrak dari master sesuai jenis (TBS/Brondolan/Berat Mentah), otomatis.
        </>
      }
    >
      {rows.error && !rows.data && <ReadFailed error={rows.error} onRetry={() => void rows.refetch()} className="py-2" />}
      {rows.data && (
        <div className="max-h-40 space-y-0.5 overflow-y-auto rounded-md border p-1" data-testid="reflas-rows">
          {rows.data.slice(0, 20).map((r) => (
            <button
              key={r.id}
              type="button"
              title="Buka di Daftar Reflas (filter no reflas + tanggal terisi otomatis)"
              className="group flex w-full items-center justify-between gap-2 rounded px-2 py-1 text-left text-xs hover:bg-muted focus-visible:bg-muted"
              onClick={() => open(r)}
            >
              <span>
                <span className="font-medium">{r.noReflas}</span> · {r.millKode ?? "?"} · {r.tanggalReflas ? formatDate(r.tanggalReflas, "dd MMM") : "-"}
              </span>
              <span className="flex items-center gap-1">
                {r.tanpaPt && <span className="text-red-600">tanpa PT</span>}
                {r.tanpaPt && r.tanpaHarga && " · "}
                {r.tanpaHarga && <span className="text-amber-600">butuh {r.butuhMaster}</span>}
                <ArrowUpRightIcon className="size-3 opacity-0 group-hover:opacity-100 group-focus-visible:opacity-100" />
              </span>
            </button>
          ))}
        </div>
      )}
      <FixConfirm
        title="Perbaiki reflas otomatis?"
        action="Ya, perbaiki"
        pending={fixReflasMutation.isPending}
        onConfirm={() => fixReflasMutation.mutate()}
      >
        Sistem akan mengisi <b>PT</b> (dari mill) dan <b>harga kontrak</b> (dari master Harga TBS terdekat) untuk reflas yang kosong. Hanya mengisi
        yang kosong — tidak menimpa data yang sudah ada. Reflas yang mill-nya belum punya PT akan dilewati (isi PT mill dulu).
      </FixConfirm>
    </DataHealthStepCard>
  );
}

export function BaTanpaMillCard({ count, locked, lockReason }: { count: number; locked: boolean; lockReason: string | null }) {
  const rows = useBaTanpaMill(count > 0 && !locked);
  const { fixBaMillMutation } = useDataHealthFixes();
  const noSuggestion = (rows.data ?? []).filter((b) => !b.suggestedMillId).length;
  return (
    <DataHealthStepCard
      step={3}
      title="Berita Acara tanpa mill"
      count={count}
      unit="BA"
      locked={locked}
      lockReason={lockReason}
      description={
        <>
          BA lama yang mill-nya kosong (dulu dikelompokkan per-PT). Bikin e-Faktur gagal &amp; tagihan per-mill tidak akurat. Mill bisa diambil otomatis
          dari <b>reflas</b> di BA tsb.
          {noSuggestion > 0 && ` ${noSuggestion} BA tak punya reflas bermill — perlu cek manual.`}
        </>
      }
    >
      {rows.error && !rows.data && <ReadFailed error={rows.error} onRetry={() => void rows.refetch()} className="py-2" />}
      {rows.data && (
        <div className="max-h-40 space-y-0.5 overflow-y-auto rounded-md border p-1" data-testid="ba-rows">
          {rows.data.slice(0, 12).map((b) => (
            <div key={b.id} className="flex items-center justify-between gap-2 px-2 py-1 text-xs">
              <span>
                {b.ptNama ?? "PT?"} · {formatDate(b.periodeAwal, "dd MMM")}
              </span>
              {b.suggestedMillId ? <span>→ {b.suggestedMillKode}</span> : <span className="text-destructive">tak ada saran</span>}
            </div>
          ))}
        </div>
      )}
      <FixConfirm
        title="Set mill BA dari reflas?"
        action="Ya, perbaiki semua"
        pending={fixBaMillMutation.isPending}
        onConfirm={() => fixBaMillMutation.mutate(undefined)}
      >
        Sistem akan mengisi mill tiap BA dari mill terbanyak di reflas-nya (lihat saran di daftar). BA yang tak punya reflas bermill akan dilewati.
        Tindakan ini aman &amp; bisa diulang.
      </FixConfirm>
    </DataHealthStepCard>
  );
}

export function BaKembarCard({ count }: { count: number }) {
  const groups = useBaKembar(count > 0);
  const navigate = useNavigate();
  const active = count > 0;
  return (
    <Card data-testid="ba-kembar" className={cn("border-l-4 gap-3 py-4", active ? "border-l-rose-500" : "border-l-emerald-500")}>
      <CardContent className="space-y-3 px-4">
        <div className="flex items-start justify-between">
          <div className="flex items-center gap-2 font-semibold">
            {active ? <CopyIcon className="size-4 text-rose-600" /> : <CircleCheckIcon className="size-4 text-emerald-600" />}
            BA kembar
          </div>
          <div className="text-2xl font-bold tabular-nums">
            {count}
            <span className="ml-1 text-sm font-normal">{active ? "grup" : "✓"}</span>
          </div>
        </div>
        <p className="text-sm text-muted-foreground">
          BA dengan <b>PT, mill &amp; periode sama</b> persis. Match rekonsiliasi bisa terbelah antar BA kembar (1 reflas cuma bisa ke 1 BA), jadi dua-duanya
          jadi <i>Ada Selisih</i> dengan tagihan parsial. Buka di Daftar BA lalu gabungkan / hapus salah satu lewat Rekonsiliasi.
        </p>
        {active && groups.error && !groups.data && <ReadFailed error={groups.error} onRetry={() => void groups.refetch()} className="py-2" />}
        {active &&
          (groups.data ?? []).map((g, i) => (
            <button
              key={`${g.ptId}-${g.millId}-${g.periodeAwal}-${i}`}
              type="button"
              className="flex w-full items-center justify-between rounded-md border px-3 py-2 text-left text-xs hover:bg-muted"
              onClick={() =>
                void navigate({
                  to: "/berita-acara",
                  search: {
                    ...(g.ptId ? { ptId: g.ptId } : {}),
                    ...(g.millId ? { millId: g.millId } : {}),
                    periodeFrom: g.periodeAwal,
                    periodeTo: g.periodeAkhir,
                  } as never,
                })
              }
            >
              <span className="space-y-0.5">
                <span className="block font-medium">
                  {g.millKode ?? "—"} · {g.ptNama ?? "PT?"}
                </span>
                <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
                  {formatDate(g.periodeAwal, "dd MMM yyyy")}
                  <Badge variant="secondary">{g.members.length} BA</Badge>
                  {g.members.map((m) => `${m.matchedItems}/${m.totalItems}`).join(" · ")} ter-link
                </span>
              </span>
              <ArrowRightIcon className="size-4" />
            </button>
          ))}
      </CardContent>
    </Card>
  );
}

export function DataHealthPage() {
  const summary = useDataHealthSummary();
  const steps = summary.data ? dataHealthSteps(summary.data) : null;
  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">Kesehatan Data</h1>
            <InfoPopover title="Tentang Kesehatan Data" sections={HELP} align="start" />
          </div>
          <p className="text-sm text-muted-foreground">Pantau &amp; perbaiki data lama yang belum sesuai aturan sistem</p>
        </div>
        <Button variant="outline" onClick={() => void summary.refetch()} disabled={summary.isFetching}>
          <RefreshCwIcon className={cn(summary.isFetching && "animate-spin")} />
          Refresh
        </Button>
      </div>

      {summary.isLoading ? (
        <div className="grid gap-3 md:grid-cols-2 lg:grid-cols-3">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} className="h-40 w-full" />
          ))}
        </div>
      ) : !steps ? (
        // Without a summary nothing is known: never the all-healthy card.
        <Card className="border-destructive/40 py-6" data-testid="summary-error">
          <ReadFailed error={summary.error} fallback="Gagal memuat kesehatan data." onRetry={() => void summary.refetch()} />
        </Card>
      ) : steps.total === 0 ? (
        <Card className="border-dashed py-10" data-testid="all-healthy">
          <CardContent className="flex flex-col items-center gap-2 text-center">
            <ShieldCheckIcon className="size-10 text-emerald-600" />
            <div className="font-semibold">Semua data sehat 🎉</div>
            <p className="text-sm text-muted-foreground">Tidak ada data yang melanggar aturan sistem saat ini.</p>
          </CardContent>
        </Card>
      ) : (
        <>
          <p className="text-sm">
            Perbaiki <b>berurutan</b> — langkah berikutnya terbuka setelah langkah sebelumnya beres.
          </p>
          <div className="grid gap-3 md:grid-cols-2 lg:grid-cols-3">
            <MillTanpaPtCard count={steps.millTanpaPt} />
            <ReflasBermasalahCard
              count={steps.reflasBermasalah}
              tanpaPt={steps.reflasTanpaPt}
              tanpaHargaKontrak={steps.reflasTanpaHargaKontrak}
              locked={steps.step2Lock !== null}
              lockReason={steps.step2Lock}
            />
            <BaTanpaMillCard count={steps.baTanpaMill} locked={steps.step3Lock !== null} lockReason={steps.step3Lock} />
          </div>
          {steps.baKembar > 0 && (
            <div className="grid gap-3 md:grid-cols-2 lg:grid-cols-3">
              <BaKembarCard count={steps.baKembar} />
            </div>
          )}
        </>
      )}
    </div>
  );
}
