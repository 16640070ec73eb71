import { get, useWatch } from "react-hook-form";
import { ControlledField } from "@/components/form/controlled-field";
import { CHECKED_ON_SUBMIT, useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { digitsOnly } from "@/lib/input-rules";
import { supplierFormSchema, type SupplierDraft } from "../../lib/supplier-form";
import { RuleInput } from "../fields";
import { BankAccountsSection, InsentifSection } from "./supplier-sections";

export interface SupplierDialogProps {
  editing: boolean;
  initial: SupplierDraft;
  isPending: boolean;
  onSubmit: (draft: SupplierDraft) => void;
  onClose: () => void;
}

/** Built afresh at each opening, from the draft the page resolved. */
export function SupplierDialog({ editing, initial, isPending, onSubmit, onClose }: SupplierDialogProps) {
  const form = useZodForm(supplierFormSchema, { defaultValues: initial, ...CHECKED_ON_SUBMIT });
  const d = useWatch({ control: form.control }) as SupplierDraft;
  const errors = form.formState.errors;
  const errorAt = (path: string) => (get(errors, path) as { message?: string } | undefined)?.message;

  const set = (patch: Partial<SupplierDraft>) => {
    for (const [key, value] of Object.entries(patch)) form.setValue(key as keyof SupplierDraft, value);
  };

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-[720px]">
        <DialogHeader>
          <DialogTitle>{editing ? "Edit Relasi" : "Tambah Relasi Baru"}</DialogTitle>
          <DialogDescription>{editing ? "Ubah informasi supplier" : "Tambahkan supplier baru ke sistem"}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          // The page saves the draft as typed; the schema only says whether it may.
          onSubmit={form.handleSubmit(() => onSubmit(form.getValues() as SupplierDraft))}
        >
          <ControlledField control={form.control} name="nama" label="Nama *" id="supplier-nama">
            {(field) => <Input {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="alamat" label="Alamat" id="supplier-alamat">
            {(field) => <Textarea {...field} />}
          </ControlledField>
          <ControlledField control={form.control} name="noHp" label="No HP" id="supplier-nohp">
            {({ onChange, ...field }) => <RuleInput inputMode="numeric" placeholder="081234567890" {...field} rule={digitsOnly} onValue={onChange} />}
          </ControlledField>

          <BankAccountsSection draft={d} set={set} errorAt={errorAt} />
          <InsentifSection draft={d} set={set} errorAt={errorAt} />

          <DialogFooter>
            <Button type="button" variant="outline" disabled={isPending} onClick={onClose}>
              Batal
            </Button>
            <Button type="submit" disabled={isPending}>
              {editing ? "Update" : "Simpan"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
