import { useQuery } from "@tanstack/react-query";
import { bankAccountQueries } from "@/entities/bank-account/api";
import { Loader2Icon } from "lucide-react";
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { useZodForm } from "@/components/form/use-zod-form";
import { canSubmitMetode, metodeFormFor, metodeSchema, type MetodeForm } from "../../lib/koreksi-rules";

export interface ChosenPayment {
  id: string;
  oldMethod: string;
}

/** Built afresh for each chosen payment (the caller keys it by the payment). */
export function KoreksiMetodeDialog({
  payment,
  running,
  onClose,
  onSubmit,
}: {
  payment: ChosenPayment | null;
  running: boolean;
  onClose: () => void;
  onSubmit: (form: MetodeForm) => void;
}) {
  const values = useZodForm(metodeSchema, { defaultValues: metodeFormFor(payment?.oldMethod) });
  const form = values.watch();
  const onFormChange = (f: MetodeForm) => {
    values.setValue("metodeBayarBaru", f.metodeBayarBaru);
    values.setValue("bankAccountId", f.bankAccountId);
    values.setValue("catatan", f.catatan);
  };
  const accounts = useQuery({ ...bankAccountQueries.all(), enabled: payment !== null });
  const cash = payment?.oldMethod === "cash";
  return (
    <AlertDialog open={payment !== null} onOpenChange={(o) => !o && !running && onClose()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Koreksi Metode Pembayaran</AlertDialogTitle>
          <AlertDialogDescription>
            Ubah metode pembayaran dari {cash ? "Cash" : "Transfer"} ke metode lain.
            {cash ? " Transaksi kas akan dikembalikan (modal kas bertambah)." : " Transaksi kas baru akan dibuat (modal kas berkurang)."}
          </AlertDialogDescription>
        </AlertDialogHeader>
        <div className="space-y-3">
          <div className="space-y-2">
            <Label>Metode Baru</Label>
            <Select
              value={form.metodeBayarBaru}
              onValueChange={(v) => onFormChange({ ...form, metodeBayarBaru: v, bankAccountId: v === "cash" ? "" : form.bankAccountId })}
            >
              <SelectTrigger className="w-full" aria-label="Metode Baru">
                <SelectValue placeholder="Pilih metode" />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="cash">Cash</SelectItem>
                <SelectItem value="transfer">Transfer</SelectItem>
              </SelectContent>
            </Select>
          </div>
          {form.metodeBayarBaru === "transfer" && (
            <div className="space-y-2">
              <Label>Rekening Bank</Label>
              <Select value={form.bankAccountId} onValueChange={(v) => onFormChange({ ...form, bankAccountId: v })}>
                <SelectTrigger className="w-full" aria-label="Rekening Bank">
                  <SelectValue placeholder="Pilih rekening" />
                </SelectTrigger>
                <SelectContent>
                  {(accounts.data ?? []).map((a) => (
                    <SelectItem key={a.id} value={a.id}>
                      {a.namaBank} - {a.noRekening}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </div>
          )}
          <div className="space-y-2">
            <Label htmlFor="koreksi-metode-note">Catatan / Alasan Koreksi</Label>
            <Textarea
              id="koreksi-metode-note"
              rows={2}
              maxLength={500}
              placeholder="Contoh: Salah pilih metode, seharusnya transfer"
              value={form.catatan}
              onChange={(e) => onFormChange({ ...form, catatan: e.target.value })}
            />
          </div>
        </div>
        <AlertDialogFooter>
          <Button variant="outline" disabled={running} onClick={onClose}>
            Batal
          </Button>
          <Button disabled={!canSubmitMetode(form, running)} onClick={() => void values.handleSubmit(onSubmit)()}>
            {running && <Loader2Icon className="animate-spin" />}
            Koreksi Metode
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
