import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatWholeUp as formatWhole } from "@/lib/format";
import { laporanService } from "@/lib/laporan-service";
import { toast } from "@/lib/toast";
import { useWrite } from "@/lib/use-write";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { canSaveTick, chosenTotal, isOverrun, tickRequest, tickVerdict, type EligibleDelivery } from "../lib/checklist-rules";

// Ticks deliveries a company paid by direct transfer, without a berita acara, as paid by the
// mill; the choice may not pass the money not yet used (S).
export function CeklisPembayaranDialog({
  open,
  onOpenChange,
  ptId,
  tahun,
  sisa,
  eligible,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  ptId: string;
  tahun: number;
  sisa: number;
  eligible: EligibleDelivery[];
}) {
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const signedIn = useAuthStore((s) => !!s.user);
  const total = chosenTotal(eligible, chosen);
  const overrun = isOverrun(total, sisa);

  // Never sent again on its own: a lost answer must not tick twice (the action's key stays).
  const save = useWrite({
    run: (ids: string[], key) => laporanService.ceklistPembayaranMill(tickRequest(ptId, ids, tahun), key),
    invalidates: [["laporan-checklist-pembayaran"], ["tagihan-mill-rincian"], ["tagihan-mill"]],
    success: (answer: { updated?: number }) => `${typeof answer?.updated === "number" ? answer.updated : 0} reflas berhasil ditandai dibayar oleh Mill`,
    fallback: "Gagal ceklis pembayaran",
    errorText: () => "Gagal ceklis pembayaran",
    onDone: () => onOpenChange(false),
  });

  const submit = () => {
    const ids = eligible.filter((d) => chosen.has(d.id)).map((d) => d.id);
    const verdict = tickVerdict(ptId, ids.length, sisa, total);
    if (verdict.kind === "nothing") return;
    if (verdict.kind === "refused") {
      toast.error(verdict.message);
      return;
    }
    save.mutate(ids);
  };
  const toggle = (id: string, on: boolean) =>
    setChosen((prev) => {
      const next = new Set(prev);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  return (
    <Dialog
      open={open}
      onOpenChange={(o) => {
        if (save.isPending) return;
        if (o) setChosen(new Set());
        onOpenChange(o);
      }}
    >
      <DialogContent className="max-w-2xl" data-testid="ceklis-dialog">
        <DialogHeader>
          <DialogTitle>Ceklis Pembayaran Mill</DialogTitle>
          <DialogDescription>
            Pilih reflas yang telah dibayar (transfer langsung PT tanpa BA). Total terpilih (Jumlah) tidak boleh melebihi sisa uang untuk ceklis.
          </DialogDescription>
        </DialogHeader>
        <div className="flex flex-wrap gap-x-6 gap-y-1 text-sm">
          <span>{`Sisa untuk ceklis: ${formatCurrency(Math.ceil(sisa))}`}</span>
          <span className={cn(overrun && "font-semibold text-destructive")} data-testid="ceklis-total">{`Total terpilih (Jumlah): ${formatCurrency(Math.ceil(total))}`}</span>
        </div>
        {overrun && (
          <p className="text-sm text-destructive" data-testid="ceklis-overrun">
            {`Total terpilih (Jumlah) tidak boleh melebihi sisa untuk ceklis (${formatCurrency(Math.ceil(sisa))}). Kurangi reflas yang dicentang agar bisa simpan.`}
          </p>
        )}
        <div className="max-h-80 overflow-auto rounded-md border">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead className="w-10" />
                <TableHead>No Reflas</TableHead>
                <TableHead>Tanggal</TableHead>
                <TableHead className="text-right">DPP</TableHead>
                <TableHead className="text-right">Jumlah</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {eligible.map((d) => (
                <TableRow key={d.id}>
                  <TableCell>
                    <Checkbox
                      checked={chosen.has(d.id)}
                      onCheckedChange={(v) => toggle(d.id, v === true)}
                      aria-label={`Pilih ${d.noReflas}`}
                    />
                  </TableCell>
                  <TableCell>{d.noReflas}</TableCell>
                  <TableCell>{formatCalendarDay(d.tanggal, "dd MMM yyyy")}</TableCell>
                  <TableCell className="text-right tabular-nums">{formatWhole(d.dpp)}</TableCell>
                  <TableCell className="text-right tabular-nums">{formatWhole(d.jumlah)}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)} disabled={save.isPending}>
            Batal
          </Button>
          <Button
            onClick={submit}
            disabled={!canSaveTick({ saving: save.isPending, chosenCount: chosen.size, signedIn, sisa, total })}
          >
            {save.isPending ? "Menyimpan..." : "Simpan Ceklis"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
