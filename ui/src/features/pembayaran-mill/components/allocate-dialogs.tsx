import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { AmountInput } from "@/components/form/amount-input";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import type { ActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency } from "@/lib/format";
import { toast } from "@/lib/toast";
import {
  getBaForAllocation,
  KOMPONEN_LABELS,
  MONEY_KEYS,
  millPaymentService,
  type BaForAllocation,
  type Komponen,
  type Pool,
} from "../api/mill-payment-service";
import type { MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { allocationPrefill, baAmount, baMillLabel, baSisa, componentRest, num, periodLabel, shortAmount } from "../lib/figures";
import { refreshAfterWrite } from "@/lib/write-refresh";

const KOMPONEN: Komponen[] = ["keduanya", "tbs", "ppn"];

function KomponenChoice({ value, onChange }: { value: Komponen; onChange: (k: Komponen) => void }) {
  return (
    <div className="grid gap-2">
      <Label>Bayar untuk komponen</Label>
      <div className="flex gap-2" role="radiogroup" aria-label="Bayar untuk komponen">
        {KOMPONEN.map((k) => (
          <Button key={k} type="button" size="sm" role="radio" aria-checked={value === k} variant={value === k ? "default" : "outline"} onClick={() => onChange(k)}>
            {KOMPONEN_LABELS[k]}
          </Button>
        ))}
      </div>
    </div>
  );
}

function useMoneyReload() {
  const client = useQueryClient();
  return () => {
    void refreshAfterWrite(client, MONEY_KEYS);
  };
}

/** "Auto alokasi pool": the pool to the oldest unpaid BA first, in whole reflas. */
export function AutoAllocateDialog({ filter, keys, onClose }: { filter: MillPaymentFilter; keys: ActionKeys; onClose: () => void }) {
  const reload = useMoneyReload();
  const [komponen, setKomponen] = useState<Komponen>("keduanya");
  const [busy, setBusy] = useState(false);
  const preview = useQuery({
    queryKey: ["mill-payment-pool-auto-preview", filter.ptId, filter.millId || "all", komponen],
    queryFn: () => millPaymentService.previewAutoAllocatePool(filter.ptId, filter.millId || null, komponen),
    refetchOnMount: "always",
  });
  const p = preview.data;
  const confirm = async () => {
    setBusy(true);
    try {
      const what = { auto: filter.ptId, mill: filter.millId || null, komponen };
      const r = await millPaymentService.autoAllocatePool(filter.ptId, filter.millId || null, komponen, keys.keyFor(what));
      keys.settle();
      toast.success(`Auto alokasi ${formatCurrency(r.totalDelta)} ke ${num(r.baCount)} BA (${num(r.reflasCount)} reflas)`);
      reload();
      onClose();
    } catch (error) {
      keys.settle(error);
      toast.error(getErrorMessage(error, "Gagal auto-alokasi pool"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[560px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-1">
            Auto alokasi pool
            <InfoPopover
              title="Tentang auto alokasi"
              align="start"
              sections={[{ label: "Urutan", body: "BA selesai rekonsiliasi yang belum lunas, periode paling lama dulu; tiap BA ditutup per reflas utuh." }]}
            />
          </DialogTitle>
          <DialogDescription>Alokasi otomatis ke BA selesai rekonsiliasi, urut periode lama dulu. Snap ke reflas utuh; sisa &lt; 1 reflas tetap di pool.</DialogDescription>
        </DialogHeader>
        <KomponenChoice value={komponen} onChange={setKomponen} />
        {preview.isError ? (
          <p className="text-sm text-red-600">Gagal memuat preview auto-alokasi.</p>
        ) : p ? (
          <div className="space-y-2 text-sm" data-testid="auto-preview">
            <div className="flex justify-between">
              <span>Pool tersedia</span>
              <span>{formatCurrency(num(p.poolSisaBefore))}</span>
            </div>
            <div className="flex justify-between font-semibold">
              <span>Akan dialokasikan</span>
              <span>{formatCurrency(num(p.totalDelta))}</span>
            </div>
            <div className="flex justify-between">
              <span>Sisa pool setelahnya</span>
              <span>{formatCurrency(num(p.poolSisaAfter))}</span>
            </div>
            <p>{`Cakupan ${num(p.baCount)} BA · ${num(p.reflasCount)} reflas`}</p>
            {(p.items ?? []).length === 0 ? (
              <p className="text-muted-foreground">Tidak ada BA selesai yang bisa nutup reflas utuh dengan sisa pool saat ini.</p>
            ) : (
              <ul className="space-y-1">
                {(p.items ?? []).map((it) => (
                  <li key={it.beritaAcaraId} className="flex justify-between rounded border px-2 py-1">
                    <span>{`${periodLabel(it.periodeAwal, it.periodeAkhir)} · ${it.millKode || it.millNama || "—"} · ${num(it.reflasCount)} reflas`}</span>
                    <span>{formatCurrency(num(it.delta))}</span>
                  </li>
                ))}
              </ul>
            )}
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">Menghitung…</p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Batal
          </Button>
          <Button onClick={() => void confirm()} disabled={busy || !(num(p?.totalDelta) > 0)}>
            Konfirmasi auto alokasi
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function baEntry(ba: BaForAllocation): string {
  const paid = ba.statusPembayaran === "lunas";
  const sisa = baSisa(ba);
  return `${periodLabel(ba.periodeAwal, ba.periodeAkhir)} · ${baMillLabel(ba)} · ${shortAmount(baAmount(ba))}${paid ? " · ✓ Lunas" : sisa > 0 ? ` · sisa ${shortAmount(sisa)}` : ""}`;
}

/** "Alokasikan pool ke Berita Acara": one BA, one component, an amount snapped to whole reflas. */
export function ManualAllocateDialog({ filter, pool, keys, onClose }: { filter: MillPaymentFilter; pool: Pool; keys: ActionKeys; onClose: () => void }) {
  const reload = useMoneyReload();
  const poolSisa = num(pool.poolSisa);
  const [onlyUnpaid, setOnlyUnpaid] = useState(true);
  const [baId, setBaId] = useState("");
  const [komponen, setKomponen] = useState<Komponen>("keduanya");
  const [jumlah, setJumlah] = useState(0);
  const [busy, setBusy] = useState(false);
  const list = useQuery({ queryKey: ["berita-acaras-for-link-api", filter.ptId], queryFn: () => getBaForAllocation(filter.ptId) });
  const bas = (list.data ?? []).filter((b) => (!filter.millId || b.millId === filter.millId) && (!onlyUnpaid || b.statusPembayaran !== "lunas"));
  const ba = (list.data ?? []).find((b) => b.id === baId);
  const alloc = (pool.alokasiPerBa ?? []).find((a) => a.beritaAcaraId === baId);
  const rest = ba ? componentRest(ba, alloc, komponen) : 0;
  const over = jumlah > poolSisa;
  // Keyed by what is asked: an answer to an earlier amount is never shown for a later one.
  const snap = useQuery({
    queryKey: ["mill-payment-pool-snap", filter.ptId, baId, jumlah, komponen],
    queryFn: () => millPaymentService.previewPoolSnap(filter.ptId, baId, jumlah, komponen),
    enabled: baId !== "" && jumlah > 0,
    retry: false,
  });
  const delta = num(snap.data?.delta);
  const chooseBa = (id: string | undefined) => {
    setBaId(id ?? "");
    setKomponen("keduanya");
    const chosen = (list.data ?? []).find((b) => b.id === id);
    setJumlah(chosen ? allocationPrefill(poolSisa, baSisa(chosen)) : 0);
  };
  const chooseKomponen = (k: Komponen) => {
    setKomponen(k);
    if (ba) setJumlah(allocationPrefill(poolSisa, componentRest(ba, alloc, k)));
  };
  const allocate = async () => {
    setBusy(true);
    try {
      const what = { allocate: filter.ptId, baId, jumlah, komponen };
      const r = await millPaymentService.allocatePool(filter.ptId, baId, jumlah, komponen, keys.keyFor(what));
      keys.settle();
      toast.success(`Alokasi ${formatCurrency(r.delta)} ke BA (${num(r.reflasCount)} reflas)`);
      reload();
      onClose();
    } catch (error) {
      keys.settle(error);
      toast.error(getErrorMessage(error, "Gagal mengalokasikan pool ke BA"));
    } finally {
      setBusy(false);
    }
  };
  const restLabel = komponen === "keduanya" ? "tagihan BA" : komponen === "tbs" ? "buah/TBS" : "PPN";
  const ready = baId !== "" && jumlah > 0 && !over && snap.data !== undefined && delta > 0 && !snap.isFetching;
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[600px]">
        <DialogHeader>
          <DialogTitle>Alokasikan pool ke Berita Acara</DialogTitle>
          <DialogDescription>Potong dari pool PT. Nominal di-snap ke reflas utuh — sisa &lt; 1 reflas otomatis balik ke pool.</DialogDescription>
        </DialogHeader>
        <div className="space-y-1 text-sm">
          <div className="flex justify-between">
            <span>Sisa pool (available)</span>
            <span className="font-semibold">{formatCurrency(poolSisa)}</span>
          </div>
          <div className="flex justify-between">
            <span>Total pool PT</span>
            <span>{`${formatCurrency(num(pool.poolMasuk))} · terpakai ${pool.poolUsedPercent ?? 0}%`}</span>
          </div>
        </div>
        <div className="grid gap-2">
          <div className="flex items-center justify-between">
            <Label>Pilih BA &amp; nominal</Label>
            <div className="flex items-center gap-1 text-xs">
              <span>Tampilkan:</span>
              <Button size="sm" variant={onlyUnpaid ? "default" : "outline"} onClick={() => setOnlyUnpaid(true)}>
                Belum lunas
              </Button>
              <Button size="sm" variant={onlyUnpaid ? "outline" : "default"} onClick={() => setOnlyUnpaid(false)}>
                Semua
              </Button>
            </div>
          </div>
          <SearchableSelect
            items={bas}
            value={baId}
            onSelect={chooseBa}
            placeholder="Pilih BA..."
            searchPlaceholder="Periode / mill / ID..."
            emptyMessage="Tidak ada BA selesai-rekonsiliasi untuk filter ini."
            itemKey={(b) => b.id}
            itemLabel={baEntry}
            itemSearchValue={(b) => `${periodLabel(b.periodeAwal, b.periodeAkhir)} ${baMillLabel(b)} ${b.id}`}
          />
        </div>
        {ba && (
          <>
            <KomponenChoice value={komponen} onChange={chooseKomponen} />
            <div className="text-xs text-muted-foreground">
              <div>{`Sisa buah/TBS (DPP−PPH): ${formatCurrency(componentRest(ba, alloc, "tbs"))}`}</div>
              <div>{`Sisa PPN: ${formatCurrency(componentRest(ba, alloc, "ppn"))}`}</div>
            </div>
          </>
        )}
        <div className="grid gap-2">
          <Label htmlFor="alokasi-jumlah">{`Nominal dari pool (sisa ${restLabel}: ${formatCurrency(rest)})`}</Label>
          <AmountInput id="alokasi-jumlah" value={jumlah} onValue={setJumlah} prefixed placeholder="0" />
          {over && <p className="text-sm text-red-600">{`Melebihi sisa pool (${formatCurrency(poolSisa)}).`}</p>}
        </div>
        {baId !== "" && jumlah > 0 && (
          <div className="text-sm" data-testid="snap-preview">
            {snap.isFetching ? (
              <p className="text-muted-foreground">Menghitung snap…</p>
            ) : snap.data ? (
              delta > 0 ? (
                <div className="space-y-1 text-green-700">
                  <p>{`✓ Akan nutup ${num(snap.data.reflasCount)} reflas = ${formatCurrency(delta)}`}</p>
                  {num(snap.data.returnedToPool) > 0 && <p>{`${formatCurrency(snap.data.returnedToPool)} balik ke pool (belum cukup 1 reflas)`}</p>}
                  <p>{`Pool sisa setelah: ${formatCurrency(Math.max(0, poolSisa - delta))}`}</p>
                </div>
              ) : (
                <p className="text-amber-700">
                  {`Nominal belum cukup nutup 1 reflas penuh${snap.data.nextReflasMinTagihan ? ` (min ${formatCurrency(snap.data.nextReflasMinTagihan)})` : ""}.`}
                </p>
              )
            ) : null}
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Tutup
          </Button>
          <Button onClick={() => void allocate()} disabled={!ready || busy}>
            {busy ? "Menyimpan..." : snap.data && delta > 0 ? `Alokasikan ${formatCurrency(delta)} (${num(snap.data.reflasCount)} reflas)` : "Alokasikan"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
