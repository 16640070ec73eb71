import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCurrency, formatDate } from "@/lib/format";
import { toast } from "@/lib/toast";
import { beritaAcaraKeys, beritaAcaraService, type BeritaAcara } from "@/entities/berita-acara/api";
import { useCreateEfaktur } from "../api/use-create-efaktur";
import { efakturTotal } from "../lib/ba-list-rules";

export interface EfakturFilters {
  ptId?: string;
  millId?: string;
  periodeFrom?: string;
  periodeTo?: string;
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The ids still eligible: chosen, loaded and without an invoice. */
export function eligibleIds(chosen: ReadonlySet<string>, rows: BeritaAcara[]): string[] {
  return rows.filter((r) => chosen.has(r.id) && !r.invoiceId).map((r) => r.id);
}

export function BuatEfakturDialog({ open, onOpenChange, filters }: { open: boolean; onOpenChange: (open: boolean) => void; filters: EfakturFilters }) {
  const [chosen, setChosen] = useState<Set<string>>(new Set());
  const [typed, setTyped] = useState("");
  const query = useQuery({
    queryKey: beritaAcaraKeys.efakturEligible(filters),
    queryFn: () => beritaAcaraService.getBeritaAcaras({ ...filters, statusRekonsiliasi: "selesai", hasInvoice: false, limit: 500 }),
    enabled: open,
    select: (p) => p.data.filter((r) => !r.invoiceId),
  });
  const rows = query.data ?? [];
  const selected = rows.filter((r) => chosen.has(r.id));
  const sum = selected.reduce((s, r) => s + num(r.totalTagihan), 0);
  const allChosen = rows.length > 0 && rows.every((r) => chosen.has(r.id));

  const toggle = (id: string) =>
    setChosen((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const create = useCreateEfaktur(() => {
    setChosen(new Set());
    setTyped("");
    onOpenChange(false);
  });
  const { reset } = create;
  // A call left pending by an earlier opening does not lock the button of this one.
  useEffect(() => {
    if (open) reset();
  }, [open, reset]);

  const submit = () => {
    if (selected.length === 0) {
      toast.error("Pilih minimal satu BA");
      return;
    }
    create.mutate({ ids: eligibleIds(chosen, rows), total: efakturTotal(typed, sum) });
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle>Buat e-Faktur (gabung banyak BA)</DialogTitle>
          <DialogDescription>
            Pilih BA yang sudah rekonsiliasi 100% dan belum punya invoice. Satu e-Faktur akan dibuat untuk semua BA terpilih.
          </DialogDescription>
        </DialogHeader>
        <div className="max-h-80 overflow-auto rounded-md border">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead className="w-10">
                  <Checkbox
                    aria-label="Pilih semua"
                    checked={allChosen}
                    onCheckedChange={(v) => setChosen(v === true ? new Set(rows.map((r) => r.id)) : new Set())}
                  />
                </TableHead>
                <TableHead>Mill</TableHead>
                <TableHead>Periode</TableHead>
                <TableHead className="text-right">Total Tagihan</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={4} className="h-16 text-center text-muted-foreground">
                    {query.isLoading
                      ? "Memuat..."
                      : "Tidak ada BA yang memenuhi (rekonsiliasi selesai & belum punya invoice). Sesuaikan filter atau input BA terlebih dahulu."}
                  </TableCell>
                </TableRow>
              ) : (
                rows.map((r) => (
                  <TableRow key={r.id} className="cursor-pointer" data-state={chosen.has(r.id) ? "selected" : undefined} onClick={() => toggle(r.id)}>
                    <TableCell onClick={(e) => e.stopPropagation()}>
                      <Checkbox aria-label={`Pilih BA ${r.id.slice(0, 8)}`} checked={chosen.has(r.id)} onCheckedChange={() => toggle(r.id)} />
                    </TableCell>
                    <TableCell>
                      <div className="font-medium">{r.mill?.kode || "—"}</div>
                      <div className="text-xs text-muted-foreground">{r.mill?.nama ?? ""}</div>
                    </TableCell>
                    <TableCell>
                      {formatDate(r.periodeAwal ?? null)} – {formatDate(r.periodeAkhir ?? null)}
                    </TableCell>
                    <TableCell className="text-right">{formatCurrency(num(r.totalTagihan))}</TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        </div>
        {selected.length > 0 && (
          <div className="grid gap-1.5">
            <Label htmlFor="efaktur-total">Total tagihan e-Faktur (opsional)</Label>
            <Input id="efaktur-total" inputMode="numeric" placeholder={formatCurrency(sum)} value={typed} onChange={(e) => setTyped(e.target.value)} />
            <p className="text-xs text-muted-foreground">Kosongkan untuk pakai jumlah dari BA terpilih: {formatCurrency(sum)}</p>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => void query.refetch()} disabled={query.isFetching}>
            Muat ulang
          </Button>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Batal
          </Button>
          <Button onClick={submit} disabled={create.isPending || selected.length === 0}>
            {create.isPending ? "Membuat..." : `Buat e-Faktur (${selected.length} BA)`}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
