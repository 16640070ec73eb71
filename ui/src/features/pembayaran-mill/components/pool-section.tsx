import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { useActionKeys, type ActionKeys } from "@/lib/action-key";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { openStandaloneWindow, windowLabel } from "@/lib/windows";
import { MONEY_KEYS, millPaymentService, type Pool, type PoolAllocation, type Transfer } from "../api/mill-payment-service";
import { usePool } from "../api/queries";
import type { MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { num, periodLabel, rupiahNearest } from "../lib/figures";
import { AutoAllocateDialog, ManualAllocateDialog } from "./allocate-dialogs";
import { Confirm } from "./confirm";
import { ProofDialog } from "./proof-dialog";
import { refreshAfterWrite } from "@/lib/write-refresh";


function useMoneyReload() {
  const client = useQueryClient();
  return () => {
    void refreshAfterWrite(client, MONEY_KEYS);
  };
}

function errorOr(error: unknown, fallback: string): string {
  return getErrorMessage(error, fallback);
}

function PoolCard({ pool, onAuto, onManual }: { pool: Pool; onAuto: () => void; onManual: () => void }) {
  const sisa = num(pool.poolSisa);
  const used = Math.min(100, Math.max(0, num(pool.poolUsedPercent)));
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-1">
          Pool pembayaran mill
          <InfoPopover
            title="Tentang alokasi pool ke BA"
            align="start"
            sections={[
              { label: "Apa yang dibayar ke BA?", body: "Tagihan per reflas = DPP + PPN − PPH, tiap komponen dibulatkan ke atas; DPP = netto × harga kontrak mill di BA." },
              { label: "BA mana yang boleh?", body: "BA yang sudah selesai rekonsiliasi dan belum lunas." },
              { label: "Cara alokasi (auto & manual)", body: "Auto: BA periode paling lama dulu. Manual: pilih BA dan nominal." },
              { label: "Setelah alokasi", body: "Reflas yang tertutup utuh ditandai dibayar mill; uang diterima dan status lunas BA ikut." },
              { label: "Tips", body: "Salah pasang? Lepas alokasinya — uang kembali ke pool." },
            ]}
            footer="Nominal alokasi selalu kelipatan tagihan reflas utuh (bukan DPP saja)."
          />
        </CardTitle>
        <CardDescription>1 PT = 1 pool. Transfer masuk menambah pool; alokasi ke BA memotong pool (snap ke reflas utuh).</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex gap-2">
          <Button onClick={onAuto} disabled={sisa <= 0}>
            Auto alokasi
          </Button>
          <Button variant="outline" onClick={onManual} disabled={sisa <= 0}>
            Manual
          </Button>
        </div>
        <div>
          <div className="text-xs text-muted-foreground">{`Terpakai ${pool.poolUsedPercent ?? 0}%`}</div>
          <div className="h-2 w-full rounded bg-muted">
            <div className="h-2 rounded bg-primary" style={{ width: `${used}%` }} />
          </div>
        </div>
        <div className="grid gap-1 text-sm" data-testid="pool-lines">
          <div className="flex justify-between">
            <span>Total masuk pool</span>
            <span>{formatCurrency(num(pool.poolMasuk))}</span>
          </div>
          <div className="flex justify-between">
            <span>Terpakai (alokasi ke BA)</span>
            <span>{formatCurrency(num(pool.poolTerpakai))}</span>
          </div>
          <div className="flex justify-between font-semibold">
            <span>Sisa pool (available)</span>
            <span data-testid="pool-sisa">{formatCurrency(sisa)}</span>
          </div>
        </div>
        {sisa > 0 && <p className="text-sm text-green-700">{`Ada ${formatCurrency(sisa)} siap dialokasikan ke BA. Sisa < 1 reflas otomatis balik ke pool.`}</p>}
      </CardContent>
    </Card>
  );
}

function partLine(label: string, committed: unknown, sisa: unknown, tagihan: unknown): string {
  const rest = num(sisa);
  return `${label} ${formatCurrency(committed)}${rest > 0 ? ` (sisa ${rupiahNearest(rest)})` : num(tagihan) > 0 ? " ✓" : ""}`;
}

function AllocationsCard({ filter, allocations }: { filter: MillPaymentFilter; allocations: PoolAllocation[] }) {
  const keys = useActionKeys();
  const reload = useMoneyReload();
  const [release, setRelease] = useState<PoolAllocation | null>(null);
  const [busy, setBusy] = useState(false);
  if (allocations.length === 0) return null;
  const mill = (a: PoolAllocation) => a.millKode || a.millNama || "—";
  const openDetail = (a: PoolAllocation) => {
    const path = `/berita-acara/rekonsiliasi/${a.beritaAcaraId}`;
    try {
      openStandaloneWindow(path, {}, {
        label: windowLabel("ba-detail-", a.beritaAcaraId),
        title: `Detail BA ${mill(a)} · ${periodLabel(a.periodeAwal, a.periodeAkhir)} — CV. ORVI VARLO`,
        width: 1100,
        height: 800,
      });
    } catch {
      window.open(path, "_blank");
    }
  };
  const doRelease = async () => {
    if (!release) return;
    setBusy(true);
    try {
      await millPaymentService.releaseBaFromPool(filter.ptId, release.beritaAcaraId, keys.keyFor({ release: release.beritaAcaraId, pt: filter.ptId }));
      keys.settle();
      toast.success("Alokasi BA dilepas — uang kembali ke pool");
      reload();
      setRelease(null);
    } catch (error) {
      keys.settle(error);
      toast.error(errorOr(error, "Gagal melepas alokasi BA"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{`Alokasi pool ke BA (${allocations.length})`}</CardTitle>
        <CardDescription>BA yang sudah menerima dana dari pool. Lepas jika salah pasang — uang kembali ke pool.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-2">
        {allocations.map((a) => {
          const lunas = a.statusPembayaran === "lunas";
          const closed = num(a.reflasClosed);
          return (
            <div key={a.beritaAcaraId} className="flex flex-wrap items-center justify-between gap-2 rounded-md border p-3" data-testid="allocation-row">
              <div className="space-y-1 text-sm">
                <div className="flex items-center gap-2 font-medium">
                  {`${periodLabel(a.periodeAwal, a.periodeAkhir)} · ${mill(a)}`}
                  <Badge variant={lunas ? "default" : "secondary"}>
                    {lunas ? "Lunas" : closed > 0 ? `Sebagian ${closed}/${num(a.reflasTotal)} reflas` : "Belum"}
                  </Badge>
                </div>
                <div>
                  {`${formatCurrency(a.committed)}`}
                  {!lunas && ` · sisa tagihan ${formatCurrency(Math.max(0, num(a.totalTagihan) - num(a.committed)))}`}
                </div>
                <div className="text-xs text-muted-foreground">
                  {`${partLine("Buah/TBS", a.committedTbs, a.sisaTbs, a.tagihanTbs)} · ${partLine("PPN", a.committedPpn, a.sisaPpn, a.tagihanPpn)}`}
                </div>
              </div>
              <div className="flex gap-2">
                <Button size="sm" variant="outline" onClick={() => openDetail(a)}>
                  Detail
                </Button>
                <Button size="sm" variant="destructive" onClick={() => setRelease(a)}>
                  Lepas
                </Button>
              </div>
            </div>
          );
        })}
      </CardContent>
      <Confirm
        open={release !== null}
        title="Lepas alokasi BA?"
        description={
          release
            ? `Uang ${formatCurrency(release.committed)} dari ${periodLabel(release.periodeAwal, release.periodeAkhir)} · ${mill(release)} akan kembali ke pool. Reflas yang sudah ditandai lunas bisa berubah status.`
            : ""
        }
        confirmLabel="Lepas alokasi"
        destructive
        pending={busy}
        onCancel={() => setRelease(null)}
        onConfirm={() => void doRelease()}
      />
    </Card>
  );
}

const EARLIEST = "__earliest__";
const LATEST = "__latest__";

function TransfersCard({ transfers }: { transfers: Transfer[] }) {
  const keys = useActionKeys();
  const reload = useMoneyReload();
  const [from, setFrom] = useState(EARLIEST);
  const [to, setTo] = useState(LATEST);
  const [proof, setProof] = useState<Transfer | null>(null);
  const [remove, setRemove] = useState<Transfer | null>(null);
  const [busy, setBusy] = useState(false);
  const months = [...new Set(transfers.map((t) => (t.tanggal ?? "").slice(0, 7)).filter((m) => m.length === 7))].sort();
  let lo = from === EARLIEST ? "" : from;
  let hi = to === LATEST ? "9999-99" : to;
  if (lo > hi) [lo, hi] = [hi, lo];
  const shown = transfers.filter((t) => {
    const m = (t.tanggal ?? "").slice(0, 7);
    return m >= lo && m <= hi;
  });
  const monthName = (m: string) => {
    const shown = formatCalendarDay(`${m}-01`, "MMMM yyyy");
    return shown === "-" ? m : shown;
  };
  const doRemove = async () => {
    if (!remove) return;
    setBusy(true);
    try {
      await millPaymentService.remove(remove.id, keys.keyFor({ remove: remove.id }));
      keys.settle();
      toast.success("Transfer dihapus — pool & status BA disesuaikan");
      reload();
      setRemove(null);
    } catch (error) {
      keys.settle(error);
      toast.error(errorOr(error, "Gagal menghapus transfer"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{`Transfer masuk (${shown.length}${shown.length !== transfers.length ? ` dari ${transfers.length}` : ""})`}</CardTitle>
        <CardDescription>Catatan kapan uang masuk dari mill. Semua transfer digabung ke pool PT di atas.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex flex-wrap items-end gap-3">
          <div className="grid gap-1">
            <Label>Dari bulan</Label>
            <Select value={from} onValueChange={setFrom}>
              <SelectTrigger className="w-44" aria-label="Dari bulan">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={EARLIEST}>Paling awal</SelectItem>
                {months.map((m) => (
                  <SelectItem key={m} value={m}>
                    {monthName(m)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          <div className="grid gap-1">
            <Label>Sampai bulan</Label>
            <Select value={to} onValueChange={setTo}>
              <SelectTrigger className="w-44" aria-label="Sampai bulan">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={LATEST}>Paling akhir</SelectItem>
                {months.map((m) => (
                  <SelectItem key={m} value={m}>
                    {monthName(m)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          {(from !== EARLIEST || to !== LATEST) && (
            <Button
              variant="ghost"
              onClick={() => {
                setFrom(EARLIEST);
                setTo(LATEST);
              }}
            >
              Reset bulan
            </Button>
          )}
        </div>
        {shown.length === 0 ? (
          <p className="text-sm text-muted-foreground">{transfers.length === 0 ? "Belum ada transfer tercatat." : "Tidak ada transfer pada rentang bulan ini."}</p>
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Tanggal</TableHead>
                <TableHead className="text-right">Jumlah</TableHead>
                <TableHead>Keterangan</TableHead>
                <TableHead>Bukti</TableHead>
                <TableHead>Aksi</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {shown.map((t) => (
                <TableRow key={t.id} data-testid="transfer-row">
                  <TableCell>{formatCalendarDay(t.tanggal, "d MMM yyyy")}</TableCell>
                  <TableCell className="text-right">{formatCurrency(num(t.jumlah))}</TableCell>
                  <TableCell>{t.keterangan || "—"}</TableCell>
                  <TableCell>
                    {t.buktiPath && (
                      <Button size="sm" variant="outline" onClick={() => setProof(t)}>
                        Lihat
                      </Button>
                    )}
                  </TableCell>
                  <TableCell>
                    <Button size="sm" variant="ghost" className="text-red-600" onClick={() => setRemove(t)}>
                      Hapus
                    </Button>
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        )}
      </CardContent>
      {proof?.buktiPath && <ProofDialog path={proof.buktiPath} title={formatCalendarDay(proof.tanggal, "d MMM yyyy")} onClose={() => setProof(null)} />}
      <Confirm
        open={remove !== null}
        title="Hapus transfer masuk ini?"
        description={
          remove
            ? `Transfer ${formatCurrency(remove.jumlah)} tanggal ${formatCalendarDay(remove.tanggal, "d MMM yyyy")} akan dihapus dari pool. Kalau transfer ini sudah dialokasikan ke BA, alokasinya ikut dilepas dan status lunas BA serta reflas disesuaikan otomatis. Data dihapus secara soft delete (masih bisa diaudit).`
            : ""
        }
        confirmLabel="Hapus"
        destructive
        pending={busy}
        onCancel={() => setRemove(null)}
        onConfirm={() => void doRemove()}
      />
    </Card>
  );
}

/** The pool of the company, its allocations and transfers, and the two allocation dialogs. */
export function PoolSection({ filter }: { filter: MillPaymentFilter }) {
  const pool = usePool(filter.ptId, filter.millId);
  const [dialog, setDialog] = useState<"auto" | "manual" | null>(null);
  // Kept by the section: an allocation whose answer was lost keeps its key when its dialog is opened again.
  const keys: ActionKeys = useActionKeys();
  if (!pool.data) return pool.isLoading ? <p className="text-sm text-muted-foreground">Memuat pool…</p> : null;
  return (
    <div className="space-y-4">
      <PoolCard pool={pool.data} onAuto={() => setDialog("auto")} onManual={() => setDialog("manual")} />
      <AllocationsCard filter={filter} allocations={pool.data.alokasiPerBa ?? []} />
      <TransfersCard transfers={pool.data.topUps ?? []} />
      {dialog === "auto" && <AutoAllocateDialog filter={filter} keys={keys} onClose={() => setDialog(null)} />}
      {dialog === "manual" && <ManualAllocateDialog filter={filter} pool={pool.data} keys={keys} onClose={() => setDialog(null)} />}
    </div>
  );
}
