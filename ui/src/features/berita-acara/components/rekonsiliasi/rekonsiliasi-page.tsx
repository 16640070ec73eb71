import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon, FileTextIcon, Loader2Icon, ReceiptIcon, RefreshCwIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogDescription, AlertDialogFooter, AlertDialogHeader, AlertDialogTitle } from "@/components/ui/alert-dialog";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/small";
import { usePermission } from "@/lib/permissions";
import { isReconciling, useRekonsiliasiProgress, type BaItemStatus } from "@/lib/rekonsiliasi-progress";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { openStandaloneWindow } from "@/lib/windows";
import { beritaAcaraKeys, beritaAcaraService, type BeritaAcara } from "@/entities/berita-acara/api";
import { perusahaanApi } from "@/entities/perusahaan/api";
import { reflasKeys } from "@/entities/reflas/api";
import { checkDuplicate, listMissingPayments } from "../../api/rekonsiliasi-calls";
import { useBeritaAcaraMutations } from "../../api/use-berita-acara-mutations";
import { entryOf, headerButtons, rateOrDefault, RECONCILE_NEEDS_RIGHT, statusMapFromBa, windowLabel, type BaItem, type StatusEntry, type StatusMap, type TableFilter } from "../../lib/rekonsiliasi-rules";
import { DuplicateBanners, sharedNumbers } from "./duplicate-banners";
import { GuidedView } from "./guided-view";
import { LinkDialog, type LinkTarget } from "./link-dialog";
import { salahBayarHref, TableView, type BaInfo } from "./table-view";

// The longest id a BA can have; a longer one names none.
const MAX_ID_BYTES = 256;
const REFRESH_AFTER_RUN = [beritaAcaraKeys.ones, beritaAcaraKeys.lists, reflasKeys.all] as const;

function ErrorAlert({ text }: { text: string }) {
  return (
    <Alert variant="destructive">
      <AlertTitle>Error</AlertTitle>
      <AlertDescription>{text}</AlertDescription>
    </Alert>
  );
}

/** The reconciliation screen of one BA; a blank id gives the error alert. */
export function RekonsiliasiPage({ baId }: { baId: string | undefined }) {
  // The ids this page started (or cancelled) itself while it lives: never started again by it.
  const [started] = useState(() => new Set<string>());
  if (!baId || baId.trim() === "") return <ErrorAlert text="ID Berita Acara tidak valid. Silakan kembali ke halaman daftar BA." />;
  if (new TextEncoder().encode(baId).length > MAX_ID_BYTES) return <p className="p-6 text-muted-foreground">Berita acara tidak ditemukan</p>;
  return <RekonsiliasiScreen key={baId} baId={baId} started={started} />;
}

function itemsOf(ba: BeritaAcara | undefined): BaItem[] {
  return (Array.isArray(ba?.items) ? ba.items : [])
    .filter((i): i is Record<string, unknown> => typeof i === "object" && i !== null)
    .map((i) => {
      const item = i as BaItem & { baItemId?: string };
      return { ...item, baItemId: item.baItemId ?? item.id };
    });
}

function RekonsiliasiScreen({ baId, started }: { baId: string; started: Set<string> }) {
  const navigate = useNavigate();
  const m = useBeritaAcaraMutations();
  const [view, setView] = useState<"wizard" | "tabel">("wizard");
  const [filter, setFilter] = useState<TableFilter>("all");
  const [linkItem, setLinkItem] = useState<LinkTarget | null>(null);
  const [linkKey, setLinkKey] = useState(0);
  const [rateOpen, setRateOpen] = useState(false);
  const [ppn, setPpn] = useState("11");
  const [pph, setPph] = useState("0.25");
  const [cancelOpen, setCancelOpen] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);

  const baQuery = useQuery({ queryKey: beritaAcaraKeys.one(baId), queryFn: () => beritaAcaraService.getBeritaAcaraById(baId), staleTime: 30_000 });
  const ba = baQuery.data;
  const queryClient = useQueryClient();
  // A BA read again (after a run, a link, a cancel) may have changed its wrong payments and twins.
  useEffect(() => {
    if (baQuery.dataUpdatedAt === 0) return;
    void queryClient.invalidateQueries({ queryKey: ["salah-bayar-missing", baId] });
    void queryClient.invalidateQueries({ queryKey: ["ba-duplicate", baId] });
  }, [baQuery.dataUpdatedAt, baId, queryClient]);
  const missingQuery = useQuery({ queryKey: ["salah-bayar-missing", baId], queryFn: () => listMissingPayments(baId) });
  const dupQuery = useQuery({ queryKey: ["ba-duplicate", baId], queryFn: () => checkDuplicate(baId), staleTime: 30_000 });
  const ptQuery = useQuery({ queryKey: ["perusahaan", "detail", ba?.ptId], queryFn: () => perusahaanApi.byId(ba?.ptId as string, false), staleTime: 30_000, enabled: !!ba?.ptId });

  const live = useRekonsiliasiProgress(baId, REFRESH_AFTER_RUN);
  const map = live.baItemsStatus as unknown as StatusMap;
  const { setBaItemsStatus } = live;
  const mapRef = useRef(map);
  useEffect(() => {
    mapRef.current = map;
  });
  useEffect(() => {
    const next = statusMapFromBa(ba, mapRef.current);
    if (next) setBaItemsStatus(next as unknown as Record<string, BaItemStatus>);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ba?.items, (ba as { baItemsStatus?: unknown } | undefined)?.baItemsStatus]);

  const items = useMemo(() => itemsOf(ba), [ba]);
  const reconciled = !!ba && ba.statusRekonsiliasi !== "belum";
  const hasInvoice = !!ba?.invoiceId;
  const allMatched = items.length > 0 && items.every((i) => i.statusMatch === "matched");
  const reconciling = isReconciling(live.rekonsiliasiProgress);
  const missing = missingQuery.data ?? [];
  const missingSum = missing.reduce((s, r) => s + (typeof r.nominal === "number" ? r.nominal : 0), 0);
  const runPending = m.rekonsiliasiBAMutation.isPending;

  const run = () => m.rekonsiliasiBAMutation.mutate({ baId });
  // The server refuses a run to whoever lacks the right: it is not started for them at all.
  const mayReconcile = usePermission(RIGHTS.ba.reconcile);
  const waitsForRight = !!ba && ba.statusRekonsiliasi === "belum" && !mayReconcile;
  useEffect(() => {
    if (!ba || ba.statusRekonsiliasi !== "belum" || !mayReconcile || runPending || started.has(baId)) return;
    started.add(baId);
    run();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ba, runPending, baId, mayReconcile]);

  const info: BaInfo = {
    ptNama: ptQuery.data?.nama ?? ba?.ptNama,
    millKode: ba?.mill?.kode,
    millNama: ba?.mill?.nama,
    periodeAwal: ba?.periodeAwal,
    periodeAkhir: ba?.periodeAkhir,
    tanggalTerima: ba?.tanggalTerima,
    statusRekonsiliasi: ba?.statusRekonsiliasi,
    dpp: ba?.dpp,
    ppn: ba?.ppn,
    pph: ba?.pph,
    ppnPercent: ba?.ppnPercent,
    pphPercent: ba?.pphPercent,
    totalTagihan: ba?.totalTagihan,
  };

  const link = (baItemId: string, reflasId: string, updateNoReflasToBA: boolean, onDone?: () => void) =>
    m.linkManualBAItemMutation.mutate({ baId, data: { baItemId, reflasId, updateNoReflasToBA } }, { onSuccess: onDone });
  const linking = m.linkManualBAItemMutation.isPending ? (m.linkManualBAItemMutation.variables?.data.baItemId ?? null) : null;

  const accept = (item: BaItem, entry: StatusEntry | undefined, correct: boolean) => {
    const itemId = item.baItemId ?? item.id;
    if (!itemId) return;
    if (typeof entry?.reflasId !== "string") {
      toast.error("Tidak ada kandidat reflas untuk diterima");
      return;
    }
    link(itemId, entry.reflasId, correct);
  };
  const openLink = (item: BaItem, entry: StatusEntry | undefined) => {
    setLinkKey((k) => k + 1);
    setLinkItem({
      baItemId: item.baItemId ?? item.id ?? "",
      noReflas: item.noReflas,
      nettoBA: item.netto,
      tanggalTimbang: item.tanggalTimbang,
      supir: item.supir,
      noPolisi: item.noPolisi,
      reflasId: typeof entry?.reflasId === "string" ? entry.reflasId : null,
    });
  };

  const openPreview = (faktur: boolean) => {
    if (!ba?.invoiceId) {
      toast.error("Invoice belum dibuat. Silakan buat invoice terlebih dahulu.");
      return;
    }
    const search: Record<string, string> = faktur ? { baId, context: "faktur-pajak" } : { baId };
    const name = ba.mill?.kode || baId;
    const path = "/berita-acara/rekonsiliasi-invoice-preview";
    try {
      const child = openStandaloneWindow(path, search, {
        title: faktur ? `Faktur Pajak (Coretax) - ${name} - CV. ORVI VARLO` : `Preview Invoice - ${name} - CV. ORVI VARLO`,
        label: windowLabel(faktur ? "faktur-pajak-preview-" : "invoice-preview-", baId),
        width: 950,
        height: 750,
      });
      child.created.catch(() => toast.error("Gagal membuka jendela baru"));
    } catch {
      window.open(`${path}?${new URLSearchParams(search).toString()}`, "_blank");
    }
  };

  const checkAgain = async () => {
    const r = await dupQuery.refetch();
    const t = r.data?.duplicates?.length ?? 0;
    const o = r.data?.itemOverlaps?.length ?? 0;
    if (r.error) toast.error(r.error instanceof Error && r.error.message ? r.error.message : "Gagal cek duplikat BA");
    else if (t === 0 && o === 0) toast.success("Tidak ada BA duplikat untuk BA ini");
    else if (t > 0) toast.warning(`Ditemukan ${t} BA kembar — lihat detail di bawah`);
    else toast.warning("Bukan BA kembar, tapi ada no. reflas yang tertagih juga di BA lain — lihat peringatan di bawah");
  };

  if (baQuery.isLoading) return <p className="p-6">Loading...</p>;
  if (!ba) return <p className="p-6 text-muted-foreground">Berita acara tidak ditemukan</p>;

  const buttons = headerButtons(view, reconciled, hasInvoice);
  const entryFor = (item: BaItem) => entryOf(map, item);

  return (
    <div className="space-y-4 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex items-start gap-2">
          <Button variant="ghost" size="icon" aria-label="Kembali" onClick={() => void navigate({ href: "/berita-acara/rekonsiliasi" })}>
            <ArrowLeftIcon className="size-4" />
          </Button>
          <div>
            <h1 className="flex items-center gap-1 text-2xl font-bold">
              Rekonsiliasi Berita Acara
              <InfoPopover
                title="Tentang Rekonsiliasi BA"
                align="start"
                sections={[
                  { label: "Apa ini", body: "Mencocokkan Berita Acara dari mill dengan data reflas/nota kita, supaya penagihan & pajak akurat." },
                  { label: "Cara pakai", body: "Jalankan rekonsiliasi untuk menyandingkan BA dengan data internal, lalu buat invoice/e-Faktur dari hasil yang cocok." },
                  { label: "Tips", body: "e-Faktur dibuat dari Daftar Rekonsiliasi (tombol Buat e-Faktur), bukan dari halaman ini." },
                ]}
              />
            </h1>
            <p className="text-sm text-muted-foreground">Cocokkan item BA dengan reflas di sistem</p>
          </div>
        </div>
        <div className="flex flex-wrap items-start gap-2">
          {buttons.includes("run") && (
            <Button disabled={runPending} onClick={run}>
              {runPending ? "Merekonsiliasi..." : "Jalankan Rekonsiliasi"}
            </Button>
          )}
          {buttons.includes("rerun") && (
            <Button disabled={runPending} onClick={run}>
              <RefreshCwIcon className={runPending ? "size-4 animate-spin" : "size-4"} />
              {runPending ? "Merekonsiliasi Ulang..." : "Rekonsiliasi Ulang"}
            </Button>
          )}
          <Button
            variant="outline"
            onClick={() => {
              setPpn(String(ba.ppnPercent ?? 11));
              setPph(String(ba.pphPercent ?? 0.25));
              setRateOpen(true);
            }}
          >
            Atur ulang PPN/PPH
          </Button>
          <Button variant="outline" disabled={dupQuery.isFetching} onClick={() => void checkAgain()}>
            {dupQuery.isFetching ? "Memeriksa..." : "Cek Duplikat BA"}
          </Button>
          {buttons.includes("cancel") && (
            <Button variant="outline" disabled={m.batalRekonsiliasiMutation.isPending} onClick={() => setCancelOpen(true)}>
              {m.batalRekonsiliasiMutation.isPending ? "Membatalkan..." : "Batalkan Rekonsiliasi"}
            </Button>
          )}
          {buttons.includes("delete") && (
            <Button variant="destructive" disabled={m.deleteBeritaAcaraMutation.isPending} onClick={() => setDeleteOpen(true)}>
              {m.deleteBeritaAcaraMutation.isPending ? "Menghapus..." : "Hapus BA"}
            </Button>
          )}
          {buttons.includes("invoice") && (
            <div className="max-w-[200px]">
              <Button onClick={() => openPreview(false)}>
                <FileTextIcon className="size-4" />
                Lihat / Unduh Invoice
              </Button>
              <p className="mt-1 text-xs text-muted-foreground">Untuk arsip dan diserahkan ke PT bersangkutan.</p>
            </div>
          )}
          {buttons.includes("faktur") && (
            <div className="max-w-[240px]">
              <Button variant="secondary" onClick={() => openPreview(true)}>
                <ReceiptIcon className="size-4" />
                Faktur Pajak (Coretax)
              </Button>
              <p className="mt-1 text-xs text-muted-foreground">Gunakan data untuk input di Coretax. Input nomor dan file e-Faktur di menu Berita Acara → Faktur Pajak.</p>
            </div>
          )}
        </div>
      </div>

      <Tabs value={view} onValueChange={(v) => setView(v === "tabel" ? "tabel" : "wizard")}>
        <TabsList>
          <TabsTrigger value="wizard">Terpandu</TabsTrigger>
          <TabsTrigger value="tabel">Tabel</TabsTrigger>
        </TabsList>
      </Tabs>

      {waitsForRight && (
        <Alert data-testid="reconcile-needs-right">
          <AlertDescription>{RECONCILE_NEEDS_RIGHT}</AlertDescription>
        </Alert>
      )}

      <DuplicateBanners baId={baId} check={dupQuery.data} createdByNama={(ba as { createdByNama?: string }).createdByNama} createdAt={(ba as { createdAt?: string }).createdAt} />

      {view === "wizard" ? (
        <GuidedView
          ba={info}
          items={items}
          map={map}
          reconciled={reconciled}
          reconciling={reconciling}
          runPending={runPending}
          missing={missing}
          missingSum={missingSum}
          linking={linking}
          onRun={run}
          onAccept={accept}
          onLink={openLink}
          onSalahBayar={() => void navigate({ href: salahBayarHref(baId) })}
        />
      ) : (
        <TableView
          baId={baId}
          ba={info}
          hasInvoice={hasInvoice}
          allMatched={allMatched}
          items={items}
          map={map}
          progress={live.rekonsiliasiProgress}
          progressItems={live.progressItems}
          reconciling={reconciling}
          filter={filter}
          onFilter={setFilter}
          missing={missing}
          missingSum={missingSum}
          shared={sharedNumbers(dupQuery.data)}
          undoing={m.undoNoReflasCorrectionMutation.isPending ? (m.undoNoReflasCorrectionMutation.variables?.reflasId ?? null) : null}
          onLink={(item, entry) => openLink(item, entry ?? entryFor(item))}
          onUndo={(reflasId) => m.undoNoReflasCorrectionMutation.mutate({ baId, reflasId })}
        />
      )}

      <LinkDialog
        key={linkKey}
        open={linkItem !== null}
        item={linkItem}
        ba={{ ptId: ba.ptId, ptNama: info.ptNama, millId: ba.millId, millKode: info.millKode, millNama: info.millNama, periodeAwal: ba.periodeAwal, periodeAkhir: ba.periodeAkhir }}
        pending={linkItem !== null && linking === linkItem.baItemId}
        onCancel={() => setLinkItem(null)}
        onConfirm={(reflasId, { updateNoReflasToBA }) => {
          if (!linkItem) return;
          if (!reflasId) {
            toast.error("Pilih reflas terlebih dahulu");
            return;
          }
          link(linkItem.baItemId, reflasId, updateNoReflasToBA, () => setLinkItem(null));
        }}
      />

      <Dialog open={rateOpen} onOpenChange={(o) => !m.updatePpnPphMutation.isPending && setRateOpen(o)}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Atur ulang PPN & PPH</DialogTitle>
            <DialogDescription>Sesuaikan tarif PPN dan PPH untuk BA ini. Total tagihan akan dihitung ulang dari DPP.</DialogDescription>
          </DialogHeader>
          <div className="grid grid-cols-2 gap-3">
            <div>
              <Label htmlFor="ppn-percent">PPN (%)</Label>
              <Input id="ppn-percent" type="number" min={0} max={100} step={0.01} placeholder="11" value={ppn} onChange={(e) => setPpn(e.target.value)} />
            </div>
            <div>
              <Label htmlFor="pph-percent">PPH (%)</Label>
              <Input id="pph-percent" type="number" min={0} max={100} step={0.01} placeholder="0.25" value={pph} onChange={(e) => setPph(e.target.value)} />
            </div>
          </div>
          <DialogFooter>
            <Button variant="outline" onClick={() => setRateOpen(false)}>
              Batal
            </Button>
            <Button
              disabled={m.updatePpnPphMutation.isPending}
              onClick={() =>
                m.updatePpnPphMutation.mutate({ baId, ppnPercent: rateOrDefault(ppn, 11), pphPercent: rateOrDefault(pph, 0.25) }, { onSuccess: () => setRateOpen(false) })
              }
            >
              {m.updatePpnPphMutation.isPending ? "Menyimpan..." : "Simpan"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      <AlertDialog open={cancelOpen} onOpenChange={(o) => !m.batalRekonsiliasiMutation.isPending && setCancelOpen(o)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Batalkan rekonsiliasi BA ini?</AlertDialogTitle>
            <AlertDialogDescription>
              Semua match item ↔ reflas akan dilepas: reflas kembali berstatus belum rekonsiliasi (bisa dipakai BA lain), status BA balik ke "belum" sehingga BA bisa dihapus atau direkonsiliasi ulang. Ditolak otomatis bila BA sudah punya e-Faktur atau alokasi pembayaran.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={m.batalRekonsiliasiMutation.isPending}>Batal</AlertDialogCancel>
            <Button
              variant="destructive"
              disabled={m.batalRekonsiliasiMutation.isPending}
              onClick={() => {
                // The cancelled BA is this page's own: it is not started again by itself.
                started.add(baId);
                m.batalRekonsiliasiMutation.mutate({ baId }, { onSuccess: () => setCancelOpen(false) });
              }}
            >
              {m.batalRekonsiliasiMutation.isPending ? "Membatalkan..." : "Ya, batalkan rekonsiliasi"}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>

      <AlertDialog open={deleteOpen} onOpenChange={(o) => !m.deleteBeritaAcaraMutation.isPending && setDeleteOpen(o)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Hapus Berita Acara ini?</AlertDialogTitle>
            <AlertDialogDescription>
              BA akan dihapus (soft-delete). Hanya bisa untuk BA berstatus "belum rekonsiliasi" tanpa invoice — kalau BA ini pernah direkonsiliasi, batalkan rekonsiliasinya dulu.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={m.deleteBeritaAcaraMutation.isPending}>Batal</AlertDialogCancel>
            <Button
              variant="destructive"
              disabled={m.deleteBeritaAcaraMutation.isPending}
              onClick={() =>
                m.deleteBeritaAcaraMutation.mutate(
                  { baId },
                  {
                    onSuccess: () => {
                      setDeleteOpen(false);
                      void navigate({ href: "/berita-acara/rekonsiliasi" });
                    },
                  },
                )
              }
            >
              {m.deleteBeritaAcaraMutation.isPending ? "Menghapus..." : "Ya, hapus BA"}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
      {runPending && view === "wizard" && (
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <Loader2Icon className="size-4 animate-spin" /> Merekonsiliasi...
        </p>
      )}
    </div>
  );
}
