import { useQuery } from "@tanstack/react-query";
import { ExternalLinkIcon, XIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { formatDate, formatInteger } from "@/lib/format";
import { openStandaloneWindow } from "@/lib/windows";
import { cn } from "@/lib/utils";
import { reflasService } from "@/entities/reflas/api";
import { candidateSearch, emptyQuickFilters, isTopMatch, rankCandidates, type CandidateRow, type QuickFilters } from "../../lib/rekonsiliasi-rules";

export interface LinkTarget {
  baItemId: string;
  noReflas?: string | null;
  nettoBA?: number | null;
  tanggalTimbang?: string | null;
  supir?: string | null;
  noPolisi?: string | null;
  reflasId?: string | null;
}

export interface LinkBaInfo {
  ptId?: string | null;
  ptNama?: string | null;
  millId?: string | null;
  millKode?: string | null;
  millNama?: string | null;
  periodeAwal?: string | null;
  periodeAkhir?: string | null;
}

const show = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : typeof v === "number" ? String(v) : "—");
const QUICK: [keyof QuickFilters, string][] = [
  ["noReflas", "No Reflas"],
  ["netto", "Netto (kg)"],
  ["tanggal", "Tanggal (YYYY-MM-DD)"],
  ["noPolisi", "Nopol"],
  ["supir", "Supir"],
];

function openReflasDetail(id: string, noReflas: string) {
  try {
    openStandaloneWindow("/reflas/detail", { reflasId: id }, { title: `Detail Reflas ${noReflas.trim()} - CV. ORVI VARLO`, width: 1100, height: 820 });
  } catch {
    window.location.assign(`/reflas/detail?reflasId=${encodeURIComponent(id)}`);
  }
}

/** Picks the reflas a BA item belongs to, ranked by how well it fits the item. */
export function LinkDialog({
  open,
  item,
  ba,
  pending,
  onConfirm,
  onCancel,
}: {
  open: boolean;
  item: LinkTarget | null;
  ba: LinkBaInfo;
  pending: boolean;
  onConfirm: (reflasId: string, options: { updateNoReflasToBA: boolean }) => void;
  onCancel: () => void;
}) {
  // Opened afresh for every item (the page keys it), so the state starts from the item.
  const [chosen, setChosen] = useState<string | undefined>(item?.reflasId ?? undefined);
  const [correct, setCorrect] = useState(false);
  const [allMills, setAllMills] = useState(false);
  const [quick, setQuick] = useState<QuickFilters>(emptyQuickFilters);
  const nettoMode = !item?.noReflas;

  const rows = useQuery({
    queryKey: ["link-manual", quick.noReflas, quick.supir, quick.noPolisi, allMills ? "all" : ba.millId, ba.ptId, ba.periodeAwal, ba.periodeAkhir],
    queryFn: () =>
      reflasService.getReflas({
        search: candidateSearch(quick),
        millId: allMills ? undefined : (ba.millId ?? undefined),
        ptId: allMills ? (ba.ptId ?? undefined) : undefined,
        isRekonsiliasi: false,
        tanggalFrom: ba.periodeAwal ?? undefined,
        tanggalTo: ba.periodeAkhir ?? undefined,
        limit: 200,
      }),
    staleTime: 10_000,
    enabled: open && item !== null,
  });
  const ranked = useMemo(
    () => rankCandidates((rows.data?.data ?? []) as CandidateRow[], { noReflas: item?.noReflas, nettoBA: item?.nettoBA, tanggalTimbang: item?.tanggalTimbang, noPolisi: item?.noPolisi, supir: item?.supir }, quick),
    [rows.data, item, quick],
  );
  const chosenRow = ranked.find((c) => c.id === chosen);
  const anyQuick = Object.values(quick).some((v) => v !== "");

  return (
    <Dialog open={open} onOpenChange={(o) => !o && onCancel()}>
      <DialogContent className="max-w-5xl">
        <DialogHeader>
          <DialogTitle>Link Manual Item BA</DialogTitle>
          <DialogDescription>Pilih reflas yang paling cocok untuk item BA ini. Kandidat di-ranking otomatis oleh kemiripan netto, tanggal, nopol, dan supir.</DialogDescription>
        </DialogHeader>
        <div className="grid gap-4 md:grid-cols-[300px_1fr]">
          <div className="space-y-3">
            <Card>
              <CardHeader className="pb-2">
                <CardTitle className="flex items-center justify-between text-sm">
                  Item BA (acuan) <Badge variant="outline">{nettoMode ? "Netto-mode" : "No-reflas"}</Badge>
                </CardTitle>
              </CardHeader>
              <CardContent className="space-y-1 text-sm">
                {!nettoMode && <Row label="No Reflas" value={show(item?.noReflas)} />}
                <Row label="Netto" value={typeof item?.nettoBA === "number" ? `${formatInteger(item.nettoBA)} kg` : "—"} />
                <Row label="Tanggal" value={item?.tanggalTimbang ? formatDate(item.tanggalTimbang) : "—"} />
                <Row label="Mill" value={[ba.millKode, ba.millNama].filter(Boolean).join(" · ") || "—"} />
                <Row label="Supir" value={show(item?.supir)} />
                <Row label="Nopol" value={show(item?.noPolisi)} />
                <Row label="PT" value={show(ba.ptNama)} />
              </CardContent>
            </Card>
            <Card>
              <CardHeader className="pb-2">
                <CardTitle className="flex items-center justify-between text-sm">
                  Filter cepat
                  {anyQuick && (
                    <Button size="sm" variant="ghost" onClick={() => setQuick(emptyQuickFilters())}>
                      Reset
                    </Button>
                  )}
                </CardTitle>
              </CardHeader>
              <CardContent className="space-y-2">
                {QUICK.map(([key, placeholder]) => (
                  <div key={key} className="relative">
                    <Input placeholder={placeholder} inputMode={key === "netto" ? "numeric" : undefined} value={quick[key]} onChange={(e) => setQuick((q) => ({ ...q, [key]: e.target.value }))} />
                    {quick[key] !== "" && (
                      <button type="button" aria-label={`Reset ${placeholder}`} className="absolute top-2 right-2 text-muted-foreground" onClick={() => setQuick((q) => ({ ...q, [key]: "" }))}>
                        <XIcon className="size-4" />
                      </button>
                    )}
                  </div>
                ))}
                <label className="flex items-start gap-2 text-sm">
                  <Checkbox checked={allMills} onCheckedChange={(v) => setAllMills(v === true)} />
                  <span>
                    Tampilkan dari semua mill
                    <span className="block text-xs text-muted-foreground">Off = scope mill {ba.millKode || "BA"} (default)</span>
                  </span>
                </label>
              </CardContent>
            </Card>
            {!nettoMode && chosen && (
              <label className="flex items-start gap-2 rounded-md border p-2 text-sm">
                <Checkbox checked={correct} onCheckedChange={(v) => setCorrect(v === true)} />
                <span>
                  Perbarui data reflas mengikuti BA
                  <span className="block text-xs text-muted-foreground">Update no_reflas/PT/tanggal/netto reflas terpilih supaya sinkron dgn item BA ini (bisa di-undo).</span>
                </span>
              </label>
            )}
          </div>
          <div className="min-w-0">
            <div className="mb-2 flex items-center justify-between">
              <Label>Kandidat reflas ({ranked.length})</Label>
              {chosenRow && <Badge>Terpilih: {chosenRow.noReflas}</Badge>}
            </div>
            <div className="max-h-[55vh] space-y-2 overflow-y-auto" role="radiogroup">
              {rows.isLoading ? (
                <p className="text-sm text-muted-foreground">Memuat kandidat…</p>
              ) : ranked.length === 0 ? (
                <p className="text-sm text-muted-foreground">
                  Tidak ada kandidat. Coba kosongkan filter atau aktifkan <b>Tampilkan dari semua mill</b>.
                </p>
              ) : (
                ranked.map((c) => {
                  const top = isTopMatch(c, ranked);
                  const picked = c.id === chosen;
                  return (
                    <div
                      key={c.id}
                      role="radio"
                      aria-checked={picked}
                      tabIndex={0}
                      onClick={() => setChosen(c.id)}
                      onKeyDown={(e) => {
                        if (e.key === "Enter" || e.key === " ") {
                          e.preventDefault();
                          setChosen(c.id);
                        }
                      }}
                      className={cn("flex cursor-pointer items-start gap-3 rounded-md border p-2 text-sm", picked ? "border-primary bg-primary/10" : top ? "bg-amber-50 dark:bg-amber-950/30" : "")}
                    >
                      <span className={cn("mt-1 size-3 shrink-0 rounded-full border", picked && "border-primary bg-primary")} />
                      <div className="min-w-0 flex-1">
                        <div className="flex flex-wrap items-center gap-2">
                          <span className="font-medium">{c.noReflas}</span>
                          <span className="text-xs text-muted-foreground">{[c.tanggalReflas ? formatDate(c.tanggalReflas) : null, c.millKode].filter(Boolean).join(" · ")}</span>
                          {top && <Badge variant="secondary">Top match</Badge>}
                        </div>
                        <div className="text-xs text-muted-foreground">
                          {typeof c.netto === "number" ? `${formatInteger(c.netto)} kg` : "-"} · supir: {c.supir ?? "-"} · nopol: {c.noPolisi ?? "-"} · {c.supplierNama ?? "-"}
                        </div>
                        <div className="mt-1 flex flex-wrap gap-1">
                          {c.matchedFields.map((f) => (
                            <Badge key={f} variant="outline" className="text-[10px]">
                              ✓ {f}
                            </Badge>
                          ))}
                        </div>
                      </div>
                      <Button
                        size="icon"
                        variant="ghost"
                        title="Buka detail reflas di jendela baru"
                        aria-label="Buka detail reflas di jendela baru"
                        onClick={(e) => {
                          e.stopPropagation();
                          openReflasDetail(c.id, c.noReflas ?? "");
                        }}
                      >
                        <ExternalLinkIcon className="size-4" />
                      </Button>
                    </div>
                  );
                })
              )}
            </div>
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Batal
          </Button>
          <Button disabled={!chosen || pending} onClick={() => chosen && !pending && onConfirm(chosen, { updateNoReflasToBA: !nettoMode && correct })}>
            {pending ? "Linking…" : "Link Reflas"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-muted-foreground">{label}</span>
      <span className="text-right font-medium">{value}</span>
    </div>
  );
}
