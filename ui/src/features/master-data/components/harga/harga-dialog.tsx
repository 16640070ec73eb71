import { useState } from "react";
import { Button } from "@/components/ui/button";
import { DatePicker } from "@/components/ui/date-picker";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { fromCalendarDay } from "@/lib/calendar-day";
import { wholeNumberOf } from "@/lib/input-rules";
import type { HargaRow } from "@/entities/harga/types";
import type { Mill } from "@/entities/mill/types";
import { checkHargaForm, type HargaDraft, type HargaFormValues } from "../../lib/harga-form";
import { Field } from "@/components/form/field";
import { WholeNumberInput } from "../fields";
import type { HargaScreen } from "./harga-config";
import { MarginBox } from "./margin-box";

export const millLabel = (m: Pick<Mill, "kode" | "nama">) => `${m.kode} - ${m.nama}`;

function startOf(row: HargaRow | null) {
  return {
    millId: row?.millId ?? "",
    tanggal: (row && fromCalendarDay(row.tanggal)) || new Date(),
    kontrak: row?.hargaKontrak !== undefined && row?.hargaKontrak !== null ? String(row.hargaKontrak) : "",
    supplier: row?.hargaKeSupplier !== undefined && row?.hargaKeSupplier !== null ? String(row.hargaKeSupplier) : "",
  };
}

/** Built afresh at each opening (the page keys it), so it always starts from its row. */
export function HargaDialog({
  screen,
  row,
  mills,
  isPending,
  onSubmit,
  onClose,
}: {
  screen: HargaScreen;
  row: HargaRow | null;
  mills: Mill[];
  isPending: boolean;
  onSubmit: (values: HargaFormValues) => void;
  onClose: () => void;
}) {
  const [form, setForm] = useState(() => startOf(row));
  const [errors, setErrors] = useState<Partial<Record<keyof HargaDraft, string>>>({});
  const kontrak = wholeNumberOf(form.kontrak);
  const supplier = wholeNumberOf(form.supplier);

  const submit = () => {
    const r = checkHargaForm({ millId: form.millId, tanggal: form.tanggal, hargaKontrak: kontrak, hargaKeSupplier: supplier });
    if (!r.ok) {
      setErrors(r.errors);
      return;
    }
    setErrors({});
    onSubmit(r.values);
  };

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{row ? screen.dialogTitle.edit : screen.dialogTitle.create}</DialogTitle>
          <DialogDescription>{row ? screen.dialogDescription.edit : screen.dialogDescription.create}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <Field label="Mill" required error={errors.millId} htmlFor="harga-mill">
            <SearchableSelect
              items={mills}
              value={form.millId}
              onSelect={(id) => setForm((f) => ({ ...f, millId: id ?? "" }))}
              placeholder="Pilih Mill"
              searchPlaceholder="Cari mill..."
              emptyMessage="Tidak ada mill ditemukan."
              itemKey={(m) => m.id}
              itemLabel={millLabel}
            />
          </Field>
          <Field label="Tanggal" required error={errors.tanggal}>
            <DatePicker value={form.tanggal} onChange={(d) => setForm((f) => ({ ...f, tanggal: d ?? f.tanggal }))} />
          </Field>
          <Field label={screen.kontrakLabel} required help={screen.kontrakHelp} error={errors.hargaKontrak} htmlFor="hargaKontrak">
            <WholeNumberInput
              id="hargaKontrak"
              value={form.kontrak}
              placeholder={screen.placeholders.kontrak}
              filterKeys={screen.filterKeys}
              onChange={(t) => setForm((f) => ({ ...f, kontrak: t }))}
            />
          </Field>
          <Field label={screen.supplierLabel} required help={screen.supplierHelp} error={errors.hargaKeSupplier} htmlFor="hargaKeSupplier">
            <WholeNumberInput
              id="hargaKeSupplier"
              value={form.supplier}
              placeholder={screen.placeholders.supplier}
              filterKeys={screen.filterKeys}
              onChange={(t) => setForm((f) => ({ ...f, supplier: t }))}
            />
          </Field>
          <MarginBox kontrak={kontrak} supplier={supplier} warn={screen.marginWarning} />
          <DialogFooter>
            <Button type="button" variant="outline" disabled={isPending} onClick={onClose}>
              Batal
            </Button>
            <Button type="submit" disabled={isPending}>
              Simpan
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
