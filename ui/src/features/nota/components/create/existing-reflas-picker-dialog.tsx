import { useQuery } from "@tanstack/react-query";
import { Loader2Icon, SearchIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { reflasKeys } from "@/entities/reflas/api";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatDecimal4 } from "@/lib/format";
import { toast } from "@/lib/toast";
import { getOpenReflas } from "../../api/reflas";
import type { PickedReflas } from "../../lib/create-nota-form";
import { priceCell, weightCell } from "./cells";

export interface ExistingReflasPickerDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  supplierId: string;
  /** The delivery numbers already in the cart: not offered again. */
  inCart: readonly string[];
  onConfirm: (picked: PickedReflas[]) => void;
}

export function ExistingReflasPickerDialog(props: ExistingReflasPickerDialogProps) {
  // Mounted afresh at each opening, so the selection and the search start empty.
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      {props.open && <PickerBody {...props} />}
    </Dialog>
  );
}

function PickerBody({ onOpenChange, supplierId, inCart, onConfirm }: ExistingReflasPickerDialogProps) {
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const query = useQuery({
    queryKey: reflasKeys.open(supplierId, search),
    queryFn: () => getOpenReflas(supplierId, search),
    enabled: !!supplierId,
    refetchOnMount: "always",
  });
  const offered = useMemo(() => {
    const taken = new Set(inCart);
    return (query.data ?? []).filter((r) => !taken.has(r.noReflas));
  }, [query.data, inCart]);
  const chosen = offered.filter((r) => selected.has(r.id));
  const allChosen = offered.length > 0 && chosen.length === offered.length;

  const toggle = (id: string, on: boolean) =>
    setSelected((s) => {
      const next = new Set(s);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  const empty = search
    ? "Tidak ada reflas ditemukan"
    : inCart.length > 0
      ? "Semua reflas untuk supplier ini sudah ada di daftar nota"
      : "Tidak ada reflas dengan status BELUM DINOTA untuk supplier ini";

  return (
    <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-[1100px]" data-testid="reflas-picker">
      <DialogHeader>
        <DialogTitle>Pilih Reflas Existing (Status: BELUM DINOTA)</DialogTitle>
      </DialogHeader>
      <div className="grid gap-1.5">
        <Label htmlFor="picker-search">Cari No Reflas</Label>
        <div className="relative">
          <SearchIcon className="absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input id="picker-search" className="pl-9" placeholder="Cari no reflas..." value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
      </div>
      <div className="overflow-x-auto rounded-md border">
        {query.isLoading ? (
          <div className="flex justify-center py-10">
            <Loader2Icon className="size-6 animate-spin text-muted-foreground" />
          </div>
        ) : offered.length === 0 ? (
          <p className="py-10 text-center text-sm text-muted-foreground">{empty}</p>
        ) : (
          <Table className="[&_th]:whitespace-normal [&_th]:leading-tight">
            <TableHeader>
              <TableRow>
                <TableHead className="w-10">
                  <Checkbox
                    aria-label="Pilih semua"
                    checked={allChosen}
                    onCheckedChange={() => setSelected(allChosen ? new Set() : new Set(offered.map((r) => r.id)))}
                  />
                </TableHead>
                <TableHead>No Reflas</TableHead>
                <TableHead>Tanggal</TableHead>
                <TableHead>Mill</TableHead>
                <TableHead>Supir</TableHead>
                <TableHead className="text-right">Berat Bruto (kg)</TableHead>
                <TableHead className="text-right">Netto (kg)</TableHead>
                <TableHead className="text-right">Harga TBS</TableHead>
                <TableHead className="text-right">Harga Mentah</TableHead>
                <TableHead className="text-right">Harga Brondolan</TableHead>
                <TableHead className="text-right">Nilai Estimasi</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {offered.map((r) => (
                <TableRow key={r.id} data-testid="picker-row">
                  <TableCell>
                    <Checkbox aria-label={`Pilih ${r.noReflas}`} checked={selected.has(r.id)} onCheckedChange={(c) => toggle(r.id, c === true)} />
                  </TableCell>
                  <TableCell className="font-medium">{r.noReflas}</TableCell>
                  <TableCell>{formatCalendarDay(r.tanggalReflas)}</TableCell>
                  <TableCell>{r.millKode || "-"}</TableCell>
                  <TableCell>{r.supir || "-"}</TableCell>
                  <TableCell className="text-right">{weightCell(r.beratNetto ?? r.bruto)}</TableCell>
                  <TableCell className="text-right">{weightCell(r.netto)}</TableCell>
                  <TableCell className="text-right">{priceCell(r.hargaTbs)}</TableCell>
                  <TableCell className="text-right">{priceCell(r.hargaBeratMentah)}</TableCell>
                  <TableCell className="text-right">{priceCell(r.hargaBrondolan)}</TableCell>
                  <TableCell className="text-right">{typeof r.nilaiReflas === "number" ? `Rp ${formatDecimal4(r.nilaiReflas)}` : "-"}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        )}
      </div>
      <DialogFooter className="items-center sm:justify-between">
        <p className="text-sm text-muted-foreground" data-testid="picker-count">
          {chosen.length} reflas dipilih dari {offered.length} tersedia
          {inCart.length > 0 && <span className="ml-1 text-amber-600">({inCart.length} sudah di keranjang)</span>}
        </p>
        <div className="flex gap-2">
          <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
            Batal
          </Button>
          <Button
            type="button"
            disabled={chosen.length === 0}
            onClick={() => {
              if (chosen.length === 0) {
                toast.error("Pilih minimal 1 reflas");
                return;
              }
              onConfirm(chosen);
              onOpenChange(false);
            }}
          >
            Pilih {chosen.length} Reflas
          </Button>
        </div>
      </DialogFooter>
    </DialogContent>
  );
}
