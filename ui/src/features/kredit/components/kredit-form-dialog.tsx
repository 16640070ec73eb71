import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import type { Kredit } from "../api/kredit-service";
import { useKreditDialogWrites } from "../api/kredit-writes";
import type { SupplierOption } from "../api/suppliers";
import { dialogValuesOf, kreditDialogSchema } from "../lib/kredit-form";

/** Creates a credit (`kredit` null) or edits one; built afresh at each opening. */
export function KreditFormDialog({ kredit, suppliers, onClose }: { kredit: Kredit | null; suppliers: SupplierOption[]; onClose: () => void }) {
  const editing = kredit !== null;
  const form = useZodForm(kreditDialogSchema, { defaultValues: dialogValuesOf(kredit) });
  const { create, update } = useKreditDialogWrites(kredit?.id, onClose);
  const pending = create.isPending || update.isPending;
  // A supplier no longer active still shows by the name the credit carries.
  const options =
    kredit && !suppliers.some((s) => s.id === kredit.supplierId) ? [...suppliers, { id: kredit.supplierId, nama: kredit.supplier?.nama ?? kredit.supplierId }] : suppliers;

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{editing ? "Edit Kredit" : "Tambah Kredit Baru"}</DialogTitle>
          <DialogDescription>{editing ? "Ubah informasi kredit" : "Tambahkan kredit baru untuk supplier"}</DialogDescription>
        </DialogHeader>
        <form className="grid gap-4" onSubmit={form.handleSubmit((v) => (editing ? update.mutate(v) : create.mutate(v)))}>
          <ControlledField control={form.control} name="supplierId" label="Relasi *">
            {({ value, onChange, id, "aria-invalid": invalid }) => (
              <Select value={value} onValueChange={onChange} disabled={editing}>
                <SelectTrigger id={id} aria-invalid={invalid} className="w-full">
                  <SelectValue placeholder="Pilih Relasi" />
                </SelectTrigger>
                <SelectContent>
                  {options.map((s) => (
                    <SelectItem key={s.id} value={s.id}>
                      {s.nama}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            )}
          </ControlledField>
          <ControlledField control={form.control} name="tanggalKredit" label="Tanggal Kredit *">
            {(field) => <DateField {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="jenisKredit" label="Jenis Kredit *">
            {(field) => <Input placeholder="Contoh: Pupuk, BBM, dll" maxLength={200} {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="nilaiAwal" label="Nilai Awal *">
            {({ value, onChange, ...field }) => (
              <Input
                type="number"
                step="0.01"
                min="0"
                placeholder="0"
                {...field}
                value={Number.isNaN(value) ? "" : value}
                onChange={(e) => onChange(e.target.value === "" ? Number.NaN : e.target.valueAsNumber)}
              />
            )}
          </ControlledField>
          <ControlledField control={form.control} name="keterangan" label="Keterangan">
            {(field) => <Textarea placeholder="Keterangan tambahan (opsional)" maxLength={1000} {...field} />}
          </ControlledField>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose} disabled={pending}>
              Batal
            </Button>
            <Button type="submit" disabled={pending}>
              {editing ? "Update" : "Simpan"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
