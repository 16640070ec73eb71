import { useQuery } from "@tanstack/react-query";
import { CheckCircle2Icon, Loader2Icon } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { Textarea } from "@/components/ui/textarea";
import { reflasKeys } from "@/entities/reflas/api";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatInteger } from "@/lib/format";
import { getAvailableReflas } from "../../api/reflas";
import { reflasWeight, toggleChoice } from "../../lib/koreksi-rules";

export function KoreksiAddReflasDialog({
  open,
  supplierId,
  supplierNama,
  running,
  onClose,
  onSubmit,
}: {
  open: boolean;
  supplierId: string | undefined;
  supplierNama: string;
  running: boolean;
  onClose: () => void;
  /** Resolves true when the reflas were added: the note is then cleared. */
  onSubmit: (ids: string[], catatan: string) => Promise<boolean>;
}) {
  const [chosen, setChosen] = useState<string[]>([]);
  const [note, setNote] = useState("");
  const reflas = useQuery({
    queryKey: reflasKeys.available(supplierId),
    queryFn: () => (supplierId ? getAvailableReflas(supplierId) : Promise.resolve([])),
    enabled: open && !!supplierId,
  });
  const rows = reflas.data ?? [];
  const close = () => {
    setChosen([]);
    onClose();
  };
  const submit = async () => {
    if (chosen.length === 0 || running) return;
    if (await onSubmit(chosen, note)) {
      setChosen([]);
      setNote("");
    }
  };

  return (
    <Dialog open={open} onOpenChange={(o) => !o && !running && close()}>
      <DialogContent className="max-h-[80vh] overflow-y-auto sm:max-w-[600px]">
        <DialogHeader>
          <DialogTitle>Koreksi: Tambah Reflas ke Nota</DialogTitle>
          <DialogDescription>
            Pilih reflas dari supplier <strong>{supplierNama}</strong> yang belum masuk nota. Aksi tercatat untuk audit.
          </DialogDescription>
        </DialogHeader>
        {reflas.isLoading ? (
          <div className="space-y-2">
            <Skeleton className="h-8 w-full" />
            <Skeleton className="h-8 w-full" />
          </div>
        ) : rows.length === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">Tidak ada reflas dari supplier ini yang tersedia.</p>
        ) : (
          <div className="space-y-3">
            <div className="max-h-[300px] overflow-y-auto rounded-md border">
              <Table>
                <TableHeader>
                  <TableRow>
                    <TableHead className="w-12">Pilih</TableHead>
                    <TableHead>No Reflas</TableHead>
                    <TableHead>Tanggal</TableHead>
                    <TableHead className="text-right">Netto</TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {rows.map((r) => {
                    const on = chosen.includes(r.id);
                    const toggle = () => setChosen((c) => toggleChoice(c, r.id));
                    return (
                      <TableRow key={r.id} className="cursor-pointer" data-state={on ? "selected" : undefined} onClick={toggle}>
                        <TableCell onClick={(e) => e.stopPropagation()}>
                          <Checkbox checked={on} onCheckedChange={toggle} aria-label={`Pilih ${r.noReflas ?? r.id}`} />
                        </TableCell>
                        <TableCell className="font-medium">{r.noReflas || "-"}</TableCell>
                        <TableCell>{formatCalendarDay(r.tanggalReflas)}</TableCell>
                        <TableCell className="text-right">{formatInteger(reflasWeight(r))} kg</TableCell>
                      </TableRow>
                    );
                  })}
                </TableBody>
              </Table>
            </div>
            {chosen.length > 0 && (
              <p className="flex items-center gap-1 text-sm text-green-700">
                <CheckCircle2Icon className="size-4" />
                {chosen.length} reflas dipilih
              </p>
            )}
            <div className="space-y-2">
              <Label htmlFor="koreksi-add-note">Catatan (opsional, untuk audit)</Label>
              <Textarea id="koreksi-add-note" rows={2} maxLength={500} placeholder="Alasan / catatan koreksi..." value={note} onChange={(e) => setNote(e.target.value)} />
            </div>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={running} onClick={close}>
            Batal
          </Button>
          <Button disabled={running || chosen.length === 0} onClick={() => void submit()}>
            {running && <Loader2Icon className="animate-spin" />}
            Tambahkan ({chosen.length})
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
