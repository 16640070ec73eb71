import { CheckIcon, Loader2Icon, PlayIcon } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { formatCurrency, formatDate, formatInteger } from "@/lib/format";
import { cn } from "@/lib/utils";
import type { MissingPayment } from "../../api/rekonsiliasi-calls";
import { groupItems, guidedSteps, type BaItem, type Grouped, type StatusEntry, type StatusMap, type Step } from "../../lib/rekonsiliasi-rules";
import { millText, periodText, statusBadgeText, type BaInfo } from "./table-view";
import { TotalsBox } from "./totals";

const TONE: Record<Step["tone"], string> = {
  neutral: "border-muted-foreground/30",
  amber: "border-amber-400 text-amber-700",
  orange: "border-orange-400 text-orange-700",
  blue: "border-blue-400 text-blue-700",
  rose: "border-rose-400 text-rose-700",
  green: "border-green-500 text-green-700",
};
const kg = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? `${formatInteger(v)} kg` : "-");
const mark = (on: boolean) => (on ? "text-rose-600 font-semibold" : "");

const REVIEW_TEXT: Record<"similar" | "not_right" | "wrong_date", { number: [string, string]; netto: [string, string] }> = {
  similar: {
    number: ["Mirip / kemungkinan typo", "No reflas mirip (10 karakter depan sama) dengan reflas di sistem — kemungkinan salah ketik saat input. Periksa, lalu terima kecocokan atau terima sekaligus koreksi nomornya."],
    netto: ["Netto kembar — pilih manual", "Lebih dari satu reflas dengan netto sama di mill ini (periode BA). Sistem tidak bisa otomatis menentukan yang mana. Pilih kandidat yang cocok lewat ‘Cari manual’."],
  },
  not_right: { number: ["Salah PT", "No reflas cocok, tapi reflasnya tercatat di PT lain. Pastikan ini memang reflas yang sama sebelum menerima."], netto: ["Salah PT", ""] },
  wrong_date: { number: ["Salah tanggal", "No reflas cocok, tapi tanggalnya beda dari BA. Cek apakah ini timbangan yang sama di tanggal berbeda."], netto: ["Salah tanggal", ""] },
};

export interface GuidedProps {
  ba: BaInfo;
  items: BaItem[];
  map: StatusMap;
  reconciled: boolean;
  reconciling: boolean;
  runPending: boolean;
  missing: MissingPayment[];
  missingSum: number;
  linking: string | null;
  onRun: () => void;
  onAccept: (item: BaItem, entry: StatusEntry | undefined, correct: boolean) => void;
  onLink: (item: BaItem, entry: StatusEntry | undefined) => void;
  onSalahBayar: () => void;
}

/** The guided view: one kind of case per step, then the conclusion and the wrong payments. */
export function GuidedView(p: GuidedProps) {
  const groups = groupItems(p.items, p.map);
  const steps = guidedSteps(p.reconciled, groups, p.missing.length);
  const [active, setActive] = useState<Step["key"]>("mulai");
  // A step that is gone (its last item linked) leaves the view at the start.
  const at = Math.max(0, steps.findIndex((s) => s.key === active));
  const stepKey = (steps[at] ?? steps[0])?.key ?? "mulai";
  const go = (i: number) => {
    const s = steps[i];
    if (s) setActive(s.key);
  };

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap gap-2" role="tablist">
        {steps.map((s, i) => (
          <button key={s.key} type="button" role="tab" aria-selected={i === at} onClick={() => setActive(s.key)} className={cn("flex items-center gap-2 rounded-full border px-3 py-1 text-sm", TONE[s.tone], i === at && "bg-primary/10 ring-2 ring-primary")}>
            <span className="flex size-5 items-center justify-center rounded-full bg-muted text-xs">{i < at ? <CheckIcon className="size-3" /> : i + 1}</span>
            {s.label}
            {s.count !== undefined && s.count > 0 && <Badge variant="secondary">{s.count}</Badge>}
          </button>
        ))}
      </div>
      <div>
        {stepKey === "mulai" && <StartStep {...p} groups={groups} />}
        {(stepKey === "similar" || stepKey === "not_right" || stepKey === "wrong_date") && <ReviewStep kind={stepKey} rows={groups[stepKey]} {...p} />}
        {stepKey === "not_found" && <NotFoundStep rows={groups.not_found} onLink={p.onLink} />}
        {stepKey === "kesimpulan" && <ConclusionStep {...p} groups={groups} onMissing={() => setActive("salah_bayar")} />}
        {stepKey === "salah_bayar" && <SalahBayarStep missing={p.missing} sum={p.missingSum} onOpen={p.onSalahBayar} />}
      </div>
      <div className="flex items-center justify-between border-t pt-3">
        <Button variant="outline" disabled={at === 0} onClick={() => go(at - 1)}>
          Kembali
        </Button>
        <span className="text-sm text-muted-foreground">
          Langkah {at + 1} dari {steps.length}
        </span>
        <Button disabled={at === steps.length - 1} onClick={() => go(at + 1)}>
          Lanjut
        </Button>
      </div>
    </div>
  );
}

function StartStep(p: GuidedProps & { groups: ReturnType<typeof groupItems> }) {
  const review = p.groups.similar.length + p.groups.not_right.length + p.groups.wrong_date.length + p.groups.not_found.length;
  return (
    <div className="space-y-4">
      <Card>
        <CardHeader>
          <CardTitle>Mulai rekonsiliasi</CardTitle>
          <CardDescription>Cocokkan item BA dari mill dengan reflas di sistem. Tinjau tiap kategori kasus di langkah berikutnya, lalu lihat kesimpulan & potensi salah bayar.</CardDescription>
        </CardHeader>
        <CardContent>
          <Button onClick={p.onRun} disabled={p.runPending}>
            {p.runPending ? <Loader2Icon className="size-4 animate-spin" /> : <PlayIcon className="size-4" />}
            {p.runPending ? "Memproses..." : p.reconciled ? "Rekonsiliasi ulang" : "Jalankan rekonsiliasi"}
          </Button>
        </CardContent>
      </Card>
      <div className="grid gap-4 md:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle className="flex items-center justify-between">
              Info Berita Acara <Badge variant="outline">{statusBadgeText(p.ba.statusRekonsiliasi)}</Badge>
            </CardTitle>
          </CardHeader>
          <CardContent className="space-y-1 text-sm">
            <Kv k="PT" v={p.ba.ptNama || "-"} />
            <Kv k="Mill" v={millText(p.ba)} />
            <Kv k="Periode" v={periodText(p.ba)} />
            <Kv k="Terima" v={formatDate(p.ba.tanggalTerima)} />
          </CardContent>
        </Card>
        {p.reconciled || p.reconciling ? (
          <div className="grid grid-cols-3 gap-2">
            <Figure label="Sudah cocok" value={p.groups.matched.length} tone="text-green-700" />
            <Figure label="Perlu ditinjau" value={review} tone="text-amber-700" />
            <Figure label="Potensi salah bayar" value={p.missing.length} tone="text-rose-700" />
          </div>
        ) : (
          <Card>
            <CardHeader>
              <CardTitle>Belum direkonsiliasi</CardTitle>
              <CardDescription>Klik "Jalankan rekonsiliasi" untuk mulai mencocokkan {p.items.length} item BA dengan reflas di sistem.</CardDescription>
            </CardHeader>
          </Card>
        )}
      </div>
    </div>
  );
}

function ReviewStep({ kind, rows, linking, onAccept, onLink }: { kind: "similar" | "not_right" | "wrong_date"; rows: Grouped[] } & GuidedProps) {
  const nettoOnly = rows.every((r) => !r.item.noReflas);
  const [title, text] = REVIEW_TEXT[kind][nettoOnly ? "netto" : "number"];
  return (
    <div className="space-y-3">
      <div>
        <h3 className="text-lg font-semibold">{title}</h3>
        {text && <p className="text-sm text-muted-foreground">{text}</p>}
      </div>
      {rows.map(({ item, entry }, i) => {
        const busy = linking !== null && linking === (item.baItemId ?? item.id);
        const hasNo = !!item.noReflas;
        return (
          <Card key={item.baItemId ?? item.id ?? i} data-testid="review-card">
            <CardContent className="grid gap-4 pt-4 md:grid-cols-[1fr_1fr_auto]">
              <div className="text-sm">
                <div className="mb-1 text-xs font-medium text-muted-foreground">Item BA (dari mill)</div>
                {hasNo && <Kv k="No reflas" v={item.noReflas ?? "-"} cls={mark(kind === "similar")} />}
                <Kv k="Netto" v={kg(item.netto)} />
                <Kv k="Tanggal" v={formatDate(item.tanggalTimbang)} cls={mark(kind === "wrong_date")} />
                {!hasNo && <p className="text-xs text-muted-foreground">BA tanpa no reflas — match by netto.</p>}
              </div>
              <div className="text-sm">
                <div className="mb-1 text-xs font-medium text-muted-foreground">Kandidat reflas (sistem)</div>
                <Kv k="No reflas" v={String(entry?.reflasNoReflas ?? "-")} cls={mark(kind === "similar" && hasNo)} />
                <Kv k="Netto" v={kg(entry?.nettoSistem)} />
                <Kv k="Tanggal" v={formatDate(typeof entry?.reflasTanggal === "string" ? entry.reflasTanggal : null)} cls={mark(kind === "wrong_date")} />
                <Kv k="PT" v={String(entry?.reflasPtNama ?? "-")} cls={mark(kind === "not_right")} />
                {(typeof entry?.reflasMillKode === "string" || typeof entry?.reflasSupplierNama === "string") && <Kv k="Mill / Supplier" v={[entry?.reflasMillKode, entry?.reflasSupplierNama].filter(Boolean).join(" · ")} />}
              </div>
              <div className="flex flex-col gap-2">
                <Button size="sm" variant="outline" disabled={busy} onClick={() => onLink(item, entry)}>
                  Cari manual
                </Button>
                {kind === "similar" && hasNo && typeof entry?.reflasId === "string" && (
                  <Button size="sm" variant="secondary" disabled={busy} onClick={() => onAccept(item, entry, true)}>
                    Terima & koreksi no
                  </Button>
                )}
                {typeof entry?.reflasId === "string" && (
                  <Button size="sm" disabled={busy} onClick={() => onAccept(item, entry, false)}>
                    {busy && <Loader2Icon className="size-4 animate-spin" />}Terima kecocokan
                  </Button>
                )}
              </div>
            </CardContent>
          </Card>
        );
      })}
    </div>
  );
}

function NotFoundStep({ rows, onLink }: { rows: Grouped[]; onLink: GuidedProps["onLink"] }) {
  const [reviewed, setReviewed] = useState<Set<string>>(new Set());
  return (
    <div className="space-y-3">
      <div>
        <h3 className="text-lg font-semibold">Tidak ditemukan</h3>
        <p className="text-sm text-muted-foreground">Item ini ada di BA mill tapi tidak ada reflas yang cocok di sistem. Karena sumber kebenaran = BA dari mill, kemungkinan besar reflasnya belum diinput admin.</p>
        <p className="mt-1 text-xs text-muted-foreground">
          <b>Cari & link manual</b> — pakai bila reflasnya sebenarnya ada di sistem tapi nomornya sedikit berbeda (typo). Ini mengubah data: item jadi cocok. <b>Biarkan</b> — hanya penanda "sudah saya tinjau",<b> tidak mengubah data apa pun</b>. Item tetap belum cocok sampai reflasnya diinput admin lalu kamu Rekonsiliasi Ulang.
        </p>
      </div>
      {rows.map(({ item }, i) => {
        const key = item.baItemId ?? item.id ?? item.noReflas ?? String(i);
        const done = reviewed.has(key);
        return (
          <Card key={key} className={cn(done && "opacity-60")} data-testid="not-found-card">
            <CardContent className="flex flex-wrap items-center justify-between gap-3 pt-4 text-sm">
              <div>
                <div className="font-medium">{item.noReflas || "-"}</div>
                <div className="text-muted-foreground">
                  {kg(item.netto)} · {formatDate(item.tanggalTimbang)}
                </div>
                <div className="text-xs text-muted-foreground">Belum ada reflas dengan nomor ini di sistem.</div>
                {done && <div className="text-xs">Ditandai sudah ditinjau (sementara). Data tidak berubah — item ini tetap belum cocok sampai reflasnya diinput admin lalu di-Rekonsiliasi Ulang, atau di-link manual.</div>}
              </div>
              <div className="flex gap-2">
                <Button
                  size="sm"
                  variant="outline"
                  title="Hanya menandai sudah ditinjau — tidak mengubah data"
                  onClick={() =>
                    setReviewed((s) => {
                      const n = new Set(s);
                      if (n.has(key)) n.delete(key);
                      else n.add(key);
                      return n;
                    })
                  }
                >
                  {done ? "Sudah ditinjau" : "Biarkan"}
                </Button>
                <Button size="sm" title="Cocokkan ke reflas yang sudah ada di sistem (mis. nomor beda/typo)" onClick={() => onLink(item, undefined)}>
                  Cari & link manual
                </Button>
              </div>
            </CardContent>
          </Card>
        );
      })}
    </div>
  );
}

function ConclusionStep(p: GuidedProps & { groups: ReturnType<typeof groupItems>; onMissing: () => void }) {
  const total = p.items.length;
  const matched = p.groups.matched.length;
  const review = p.groups.similar.length + p.groups.not_right.length + p.groups.wrong_date.length + p.groups.not_found.length;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center justify-between">
          Kesimpulan <Badge variant={total > 0 && matched === total ? "default" : "destructive"}>{total > 0 && matched === total ? "Semua cocok" : "Ada selisih"}</Badge>
        </CardTitle>
        <CardDescription>Ringkasan hasil rekonsiliasi BA ini.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="grid grid-cols-3 gap-2">
          <Figure label="Sudah cocok" value={`${matched} / ${total}`} tone="text-green-700" />
          <Figure label="Perlu ditinjau" value={review} tone="text-amber-700" />
          <Figure label="Potensi salah bayar" value={p.missing.length} tone="text-rose-700" />
        </div>
        <TotalsBox ba={p.ba} />
        {p.missing.length > 0 && (
          <Button variant="outline" onClick={p.onMissing}>
            {p.missing.length} potensi salah bayar perlu ditinjau
          </Button>
        )}
      </CardContent>
    </Card>
  );
}

function SalahBayarStep({ missing, sum, onOpen }: { missing: MissingPayment[]; sum: number; onOpen: () => void }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Potensi salah bayar</CardTitle>
        <CardDescription>
          Reflas Varlo di mill & periode ini yang TIDAK ada di BA mill. Ditandai sementara sebagai potensi salah bayar — bisa jadi supplier pakai surat jalan CV lain, atau BA-nya memang belum datang. Owner mengonfirmasi di menu Salah Bayar (ACC → jadi piutang, atau Tolak).
        </CardDescription>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        <Button onClick={onOpen}>Buka menu Salah Bayar</Button>
        {missing.map((m) => (
          <div key={m.id} className="flex justify-between rounded border p-2">
            <span>
              {m.supplierNama || "Supplier tidak diketahui"}
              <span className="block text-xs text-muted-foreground">
                {m.noReflas || "-"} · {formatDate(m.tanggalReflas)}
              </span>
            </span>
            <span>{formatCurrency(m.nominal)}</span>
          </div>
        ))}
        <div className="flex justify-between font-semibold">
          <span>Total potensi salah bayar ({missing.length})</span>
          <span>{formatCurrency(sum)}</span>
        </div>
        <Button variant="link" className="px-0" onClick={onOpen}>
          Tinjau & konfirmasi di menu Salah Bayar
        </Button>
      </CardContent>
    </Card>
  );
}

function Kv({ k, v, cls }: { k: string; v: string; cls?: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-muted-foreground">{k}</span>
      <span className={cn("text-right", cls)}>{v}</span>
    </div>
  );
}

function Figure({ label, value, tone }: { label: string; value: number | string; tone: string }) {
  return (
    <div className="rounded-md border p-3 text-center">
      <div className={cn("text-2xl font-bold", tone)}>{value}</div>
      <div className="text-xs text-muted-foreground">{label}</div>
    </div>
  );
}
