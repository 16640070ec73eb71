import { useQuery } from "@tanstack/react-query";
import { CheckCircle2Icon, Loader2Icon } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { reflasKeys } from "@/entities/reflas/api";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatInteger } from "@/lib/format";
import { readNumber } from "@/lib/numbers";
import { getAvailableReflas, type NotaReflas } from "../api/reflas";

// Picks a supplier's deliveries that are on no nota yet, in the order they were picked. The
// edit dialog and the review window word it each their own way.

const WORDS = {
  edit: { title: "Tambah Reflas ke Nota", weight: "Netto", empty: "Tidak ada reflas dari supplier ini yang tersedia" },
  approval: { title: "Tambah Reflas ke Item Nota", weight: "Bruto", empty: "Tidak ada reflas tersedia untuk ditambahkan." },
} as const;

const weight = (r: NotaReflas): number => readNumber(r.bruto ?? r.beratNetto);

export function ReflasPickerDialog({
  variant,
  open,
  onOpenChange,
  supplierId,
  supplierName,
  queryScope,
  isAdding,
  onAdd,
}: {
  variant: keyof typeof WORDS;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  supplierId: string | undefined;
  supplierName: string;
  /** Extra parts of the query key (the review window adds the nota). */
  queryScope?: string[];
  isAdding: boolean;
  /** Resolves when the deliveries were added; the picker then closes. */
  onAdd: (reflasIds: string[]) => Promise<unknown>;
}) {
  const w = WORDS[variant];
  const [picked, setPicked] = useState<string[]>([]);
  const available = useQuery({
    queryKey: reflasKeys.available(supplierId, ...(queryScope ?? [])),
    queryFn: () => getAvailableReflas(supplierId ?? ""),
    enabled: open && !!supplierId,
  });
  const close = (o: boolean) => {
    if (!o) setPicked([]);
    onOpenChange(o);
  };
  const toggle = (id: string) => setPicked((p) => (p.includes(id) ? p.filter((x) => x !== id) : [...p, id]));
  const rows = available.data ?? [];

  let body: React.ReactNode;
  if (available.isLoading) {
    body = [0, 1, 2].map((i) => <Skeleton key={i} className="h-8 w-full" />);
  } else if (rows.length === 0) {
    body = (
      <div className="py-6 text-center text-sm text-muted-foreground">
        <div>{w.empty}</div>
        {variant === "edit" && <div className="text-xs">Semua reflas sudah masuk ke nota atau belum ada reflas baru</div>}
      </div>
    );
  } else {
    body = (
      <>
        {variant === "edit" && <p className="text-sm text-muted-foreground">Ditemukan {rows.length} reflas yang tersedia</p>}
        <div className="max-h-[400px] overflow-y-auto rounded-md border">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead className="w-12">Pilih</TableHead>
                <TableHead>No Reflas</TableHead>
                <TableHead>Tanggal</TableHead>
                <TableHead>Supir</TableHead>
                <TableHead className="text-right">{w.weight}</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {rows.map((r) => (
                <TableRow key={r.id} className="cursor-pointer" onClick={() => toggle(r.id)} data-testid="picker-row">
                  <TableCell onClick={(e) => e.stopPropagation()}>
                    <Checkbox checked={picked.includes(r.id)} onCheckedChange={() => toggle(r.id)} aria-label={`Pilih ${r.noReflas ?? r.id}`} />
                  </TableCell>
                  <TableCell>{r.noReflas || "-"}</TableCell>
                  <TableCell>{formatCalendarDay(r.tanggalReflas)}</TableCell>
                  <TableCell>{r.supir || "-"}</TableCell>
                  <TableCell className="text-right">{formatInteger(weight(r))} kg</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </div>
      </>
    );
  }

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="flex max-h-[80vh] flex-col sm:max-w-[600px]">
        <DialogHeader>
          <DialogTitle>{w.title}</DialogTitle>
          <DialogDescription>
            {variant === "edit" ? (
              <>
                Pilih reflas dari supplier <b>{supplierName}</b> yang belum masuk nota
              </>
            ) : (
              <>Pilih reflas supplier {supplierName} yang statusnya belum masuk nota.</>
            )}
          </DialogDescription>
        </DialogHeader>
        <div className="min-h-0 flex-1 space-y-2 overflow-y-auto">{body}</div>
        {picked.length > 0 && (
          <p className="flex items-center gap-1 text-sm">
            <CheckCircle2Icon className="size-4 text-emerald-600" />
            {picked.length} reflas dipilih
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => close(false)} disabled={isAdding}>
            Batal
          </Button>
          <Button
            disabled={isAdding || picked.length === 0}
            onClick={() =>
              void onAdd(picked).then(
                () => close(false),
                () => {},
              )
            }
          >
            {isAdding && <Loader2Icon className="animate-spin" />}
            {variant === "edit" ? `Tambahkan (${picked.length})` : "Tambahkan"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
