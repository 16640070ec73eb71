import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import { CHECKED_ON_SUBMIT, toastFirstMessage, useZodForm } from "@/components/form/use-zod-form";
import { toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, terbilang } from "@/lib/format";
import type { UtangPiutang } from "../api/utang-piutang-service";
import { useAddCicilan } from "../api/utang-piutang-writes";
import { sisaSetelahBayar } from "../lib/ledger";
import { AmountInput } from "@/components/form/amount-input";
import { cicilanSchema } from "../lib/utang-forms";

/** Records one instalment; the amount never goes above what is left. */
export function CatatPembayaranUtangDialog({ entry, onClose }: { entry: UtangPiutang; onClose: () => void }) {
  const sisa = Math.max(0, Math.round(Number(entry.nominalSisa) || 0));
  const form = useZodForm(cicilanSchema, { defaultValues: { tanggal: toCalendarDay(new Date()), nominal: 0, catatan: "" }, ...CHECKED_ON_SUBMIT });
  const { tanggal, nominal, catatan } = form.watch();
  const setTanggal = (v: string) => form.setValue("tanggal", v);
  const setNominal = (v: number) => form.setValue("nominal", v);
  const setCatatan = (v: string) => form.setValue("catatan", v);
  const record = useAddCicilan(entry.id, onClose);
  const submit = form.handleSubmit((v) => record.mutate({ tanggal: v.tanggal, nominal: v.nominal, catatan: v.catatan.trim() || null }), toastFirstMessage);
  const after = sisaSetelahBayar(sisa, nominal);

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[460px]">
        <DialogHeader>
          <DialogTitle>Catat Pembayaran</DialogTitle>
          <DialogDescription>
            Sisa saat ini: <b>{formatCurrency(sisa)}</b>
          </DialogDescription>
        </DialogHeader>
        <div className="grid gap-4">
          <div className="grid gap-1.5">
            <Label htmlFor="cicilan-tanggal">Tanggal</Label>
            <DateField id="cicilan-tanggal" value={tanggal} onChange={setTanggal} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="cicilan-nominal">Nominal (Rp)</Label>
            <AmountInput id="cicilan-nominal" placeholder="0" value={nominal} limit={sisa} onValue={setNominal} />
            <Button type="button" variant="link" size="sm" className="h-auto justify-start p-0" onClick={() => setNominal(sisa)}>
              Isi penuh sisa ({formatCurrency(sisa)})
            </Button>
          </div>
          {nominal > 0 && (
            <div className="grid gap-1 rounded-md border bg-muted/40 p-3 text-sm" data-testid="cicilan-preview">
              <div>
                <span className="font-medium">Terbilang:</span> <span className="italic">{terbilang(nominal)}</span>
              </div>
              <div className="flex justify-between">
                <span>Dibayar</span>
                <span className="font-semibold">{formatCurrency(nominal)}</span>
              </div>
              <div className="flex justify-between">
                <span>Sisa setelah bayar</span>
                {after === 0 ? <span className="font-semibold text-emerald-600">Lunas ✓</span> : <span className="font-semibold text-orange-600">{formatCurrency(after)}</span>}
              </div>
            </div>
          )}
          <div className="grid gap-1.5">
            <Label htmlFor="cicilan-catatan">Catatan (opsional)</Label>
            <Textarea
              id="cicilan-catatan"
              rows={2}
              maxLength={1000}
              placeholder="Contoh: transfer BRI 12/05, ref 123456"
              value={catatan}
              onChange={(e) => setCatatan(e.target.value)}
            />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={record.isPending} onClick={onClose}>
            Batal
          </Button>
          <Button disabled={record.isPending} onClick={() => void submit()}>
            {record.isPending ? "Menyimpan..." : "Catat Pembayaran"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
