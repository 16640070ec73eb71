import { useQuery } from "@tanstack/react-query";
import { Trash2Icon } from "lucide-react";
import { useState } from "react";
import type * as React from "react";
import { StatusBadge } from "@/components/form/status-badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/small";
import { formatCalendarDay } from "@/lib/calendar-day";
import { utangPiutangService, type UtangPiutang, type UtangPiutangCicilan } from "../api/utang-piutang-service";
import { useRemoveCicilan } from "../api/utang-piutang-writes";
import { CatatPembayaranUtangDialog } from "./catat-pembayaran-utang-dialog";
import { isUtang } from "./ledger-bits";
import { formatCurrency } from "@/lib/format";

const day = (text: string | null | undefined) => (text ? formatCalendarDay(text) : "—");

function InfoRow({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 border-b py-2 text-sm last:border-b-0">
      <span className="text-muted-foreground">{label}</span>
      <span className="text-right">{children}</span>
    </div>
  );
}

function CicilanList({ rows, canDelete, onDelete, deleting }: { rows: UtangPiutangCicilan[]; canDelete: boolean; onDelete: (c: UtangPiutangCicilan) => void; deleting: boolean }) {
  if (rows.length === 0) return <p className="py-6 text-center text-sm text-muted-foreground">Belum ada cicilan.</p>;
  return (
    <ul className="divide-y rounded-md border" data-testid="cicilan-list">
      {rows.map((c) => (
        <li key={c.id} className="flex items-start justify-between gap-3 px-3 py-2">
          <div>
            <div className="font-semibold">{formatCurrency(c.nominal)}</div>
            <div className="text-xs text-muted-foreground">{day(c.tanggal)}</div>
            {c.catatan && <div className="text-xs">{c.catatan}</div>}
          </div>
          {/* An instalment a nota's deduction booked goes with that nota: the server refuses it here. */}
          {c.notaId ? (
            <span className="text-xs text-muted-foreground">Potongan nota {c.noNota || ""}</span>
          ) : (
            canDelete && (
              <Button variant="ghost" size="icon" aria-label="Hapus cicilan" disabled={deleting} onClick={() => onDelete(c)}>
                <Trash2Icon className="text-destructive" />
              </Button>
            )
          )}
        </li>
      ))}
    </ul>
  );
}

/** One entry with its instalments; the list's row stands in until the server's answer comes. */
export function UtangPiutangDetailDialog({
  entry,
  canWrite,
  onClose,
  onDelete,
}: {
  entry: UtangPiutang;
  canWrite: boolean;
  onClose: () => void;
  onDelete: (e: UtangPiutang) => void;
}) {
  const [paying, setPaying] = useState(false);
  const detail = useQuery({ queryKey: ["utang-piutang-detail", entry.id], queryFn: () => utangPiutangService.getById(entry.id) });
  const e = detail.data ?? entry;
  const cicilan = e.pembayaran ?? [];
  const removeCicilan = useRemoveCicilan(e.id);

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[560px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {isUtang(e) ? "Utang ke" : "Piutang dari"} {e.pihakNama}
            {e.status === "lunas" && <StatusBadge of="ledger" status="lunas" />}
          </DialogTitle>
          <DialogDescription>
            {e.pihakType === "mill" ? "Mill" : "Supplier"} • Catat sejak {day(e.tanggalTerjadi)}
          </DialogDescription>
        </DialogHeader>
        <Tabs defaultValue="info">
          <TabsList>
            <TabsTrigger value="info">Info</TabsTrigger>
            <TabsTrigger value="cicilan">Cicilan ({cicilan.length})</TabsTrigger>
          </TabsList>
          <TabsContent value="info" className="space-y-3">
            <div className="rounded-md border px-3">
              <InfoRow label="Nominal awal">{formatCurrency(e.nominalAwal)}</InfoRow>
              <InfoRow label="Sisa">
                <span className="text-base font-bold">{formatCurrency(e.nominalSisa)}</span>
              </InfoRow>
              <InfoRow label="Jatuh tempo">{day(e.jatuhTempo)}</InfoRow>
              <InfoRow label="Dicatat">{day(e.tanggalTerjadi)}</InfoRow>
              <InfoRow label="Sumber">{e.sumber === "salah_bayar" ? "Auto dari Salah Bayar BA" : "Input manual"}</InfoRow>
            </div>
            {e.keterangan && (
              <div className="rounded-md border bg-muted/40 p-3 text-sm">
                <div className="mb-1 text-xs font-medium text-muted-foreground">Keterangan</div>
                <p className="whitespace-pre-wrap">{e.keterangan}</p>
              </div>
            )}
          </TabsContent>
          <TabsContent value="cicilan" className="space-y-3">
            {canWrite && e.status === "aktif" && (
              <Button size="sm" onClick={() => setPaying(true)}>
                Catat Pembayaran
              </Button>
            )}
            <CicilanList rows={cicilan} canDelete={canWrite} deleting={removeCicilan.isPending} onDelete={(c) => removeCicilan.mutate(c)} />
          </TabsContent>
        </Tabs>
        <DialogFooter>
          {canWrite && (
            <Button variant="destructive" onClick={() => onDelete(e)}>
              Hapus
            </Button>
          )}
          <Button variant="outline" onClick={onClose}>
            Tutup
          </Button>
        </DialogFooter>
        {paying && <CatatPembayaranUtangDialog entry={e} onClose={() => setPaying(false)} />}
      </DialogContent>
    </Dialog>
  );
}
