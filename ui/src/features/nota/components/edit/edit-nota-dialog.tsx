import { Loader2Icon, PlusIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Skeleton } from "@/components/ui/small";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { DateField } from "@/components/ui/date-field";
import { formatCurrency } from "@/lib/format";
import { toast } from "@/lib/toast";
import { readNumber } from "@/lib/numbers";
import { useEditNotaWrites } from "../../api/nota-item-writes";
import { useNota } from "../../api/queries";
import type { Nota, NotaItem } from "../../api/types";
import { NotaItemsTable } from "../nota-items-table";
import { ReflasPickerDialog } from "../reflas-picker-dialog";

export interface EditNotaDialogProps {
  nota: Nota;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSuccess?: () => void;
}

/** The date part of a stored `tanggalNota`, for the date field. */
export function notaDateField(tanggalNota: string | null | undefined): string {
  return (tanggalNota ?? "").split("T")[0] ?? "";
}

/** Changes a draft's date and its deliveries; every change goes through its command. */
export function EditNotaDialog({ nota: given, open, onOpenChange, onSuccess }: EditNotaDialogProps) {
  const fresh = useNota(given?.id, open && !!given);
  const nota = fresh.data ?? given;
  const [tanggal, setTanggal] = useState<string | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [toRemove, setToRemove] = useState<NotaItem | null>(null);

  const dateField = tanggal ?? notaDateField(nota?.tanggalNota);
  const close = (o: boolean) => {
    if (!o) setTanggal(null);
    onOpenChange(o);
  };

  const { save, remove, add } = useEditNotaWrites(nota?.id, {
    saved: () => {
      close(false);
      onSuccess?.();
    },
    removed: () => {
      setToRemove(null);
      void fresh.refetch();
      onSuccess?.();
    },
    added: () => {
      void fresh.refetch();
      onSuccess?.();
    },
  });

  if (!given) return null;

  const submit = () => {
    if (nota.status !== "draft") {
      toast.error("Nota hanya bisa diedit jika status draft");
      return;
    }
    save.mutate(dateField);
  };

  const items = nota.items ?? [];
  const single = items.length === 1;
  let body: React.ReactNode;
  if (fresh.isLoading && !fresh.data) {
    body = (
      <div className="space-y-3">
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} className="h-8 w-full" />
        ))}
      </div>
    );
  } else if (nota.status !== "draft") {
    body = (
      <div className="space-y-3 text-sm">
        <p>
          Nota hanya bisa diedit jika status <b>Draft</b>.
        </p>
        <p>
          Status saat ini: <b>{nota.status}</b>
        </p>
        <DialogFooter>
          <Button onClick={() => close(false)}>Tutup</Button>
        </DialogFooter>
      </div>
    );
  } else {
    body = (
      <div className="min-h-0 space-y-4 overflow-y-auto">
        <div className="grid gap-3 sm:grid-cols-3">
          <div className="space-y-1">
            <Label htmlFor="edit-no-nota">No Nota</Label>
            <Input id="edit-no-nota" value={nota.noNota} readOnly />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-tanggal-nota">Tanggal Nota</Label>
            <DateField id="edit-tanggal-nota" value={dateField} onChange={setTanggal} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="edit-relasi">Relasi</Label>
            <Input id="edit-relasi" value={nota.supplier?.nama || "-"} readOnly />
            <p className="text-xs text-muted-foreground">Supplier tidak dapat diubah</p>
          </div>
        </div>
        <div className="flex items-center justify-between">
          <h3 className="font-semibold">Daftar Reflas ({items.length})</h3>
          <Button size="sm" variant="outline" onClick={() => setPickerOpen(true)}>
            <PlusIcon />
            Tambah Reflas
          </Button>
        </div>
        {single && <p className="text-xs text-amber-700">Minimal 1 item harus ada di nota. Hapus nota jika ingin membatalkan.</p>}
        <div className="rounded-md border">
          <NotaItemsTable
            items={items}
            rowTestId="edit-item-row"
            action={(item) => (
              <Tooltip>
                <TooltipTrigger asChild>
                  <span>
                    <Button
                      size="icon"
                      variant="ghost"
                      aria-label="Hapus dari nota"
                      disabled={single || remove.isPending}
                      onClick={() => setToRemove(item)}
                    >
                      <Trash2Icon className="text-red-600" />
                    </Button>
                  </span>
                </TooltipTrigger>
                <TooltipContent>{single ? "Minimal 1 item" : "Hapus dari nota"}</TooltipContent>
              </Tooltip>
            )}
          />
        </div>
        <div className="ml-auto w-full max-w-sm space-y-1 text-sm">
          <div className="flex justify-between">
            <span>Total Nilai Reflas:</span>
            <span>{formatCurrency(readNumber(nota.totalNilaiReflas))}</span>
          </div>
          <div className="flex justify-between text-red-600">
            <span>Total Potongan:</span>
            <span>-{formatCurrency(readNumber(nota.totalPotongan))}</span>
          </div>
          <div className="flex justify-between text-base font-bold">
            <span>Total Harus Bayar:</span>
            <span>{formatCurrency(readNumber(nota.totalHarusBayar))}</span>
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => close(false)} disabled={save.isPending}>
            Batal
          </Button>
          <Button onClick={submit} disabled={save.isPending}>
            {save.isPending && <Loader2Icon className="animate-spin" />}
            Simpan Perubahan
          </Button>
        </DialogFooter>
      </div>
    );
  }

  return (
    <>
      <Dialog open={open} onOpenChange={close}>
        <DialogContent className="flex max-h-[90vh] w-[95vw] max-w-[1280px] flex-col sm:max-w-[1280px]" data-testid="edit-nota-dialog">
          <DialogHeader>
            <DialogTitle>Edit Nota</DialogTitle>
            <DialogDescription>Ubah data nota {nota.noNota}</DialogDescription>
          </DialogHeader>
          {body}
        </DialogContent>
      </Dialog>
      <ReflasPickerDialog
        variant="edit"
        open={open && pickerOpen && !!(nota.supplier?.id ?? nota.supplierId)}
        onOpenChange={setPickerOpen}
        supplierId={nota.supplier?.id ?? nota.supplierId}
        supplierName={nota.supplier?.nama || "-"}
        isAdding={add.isPending}
        onAdd={(ids) => add.mutateAsync(ids)}
      />
      <AlertDialog open={toRemove !== null} onOpenChange={(o) => !o && !remove.isPending && setToRemove(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Hapus Reflas dari Nota?</AlertDialogTitle>
            <AlertDialogDescription>
              Reflas <b>{toRemove?.noReflas}</b> akan dihapus dari nota ini dan statusnya akan kembali ke &quot;Belum Dinota&quot;. Reflas dapat
              dimasukkan ke nota lain.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={remove.isPending}>Batal</AlertDialogCancel>
            <Button variant="destructive" disabled={remove.isPending} onClick={() => toRemove && remove.mutate(toRemove)}>
              {remove.isPending && <Loader2Icon className="animate-spin" />}
              Hapus
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}
