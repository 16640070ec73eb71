import { useWatch } from "react-hook-form";
import { ControlledField } from "@/components/form/controlled-field";
import { CHECKED_ON_SUBMIT, useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { DatePicker } from "@/components/ui/date-picker";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { fromCalendarDay } from "@/lib/calendar-day";
import { wholeNumberOf } from "@/lib/input-rules";
import type { HargaRow } from "@/entities/harga/types";
import type { Mill } from "@/entities/mill/types";
import { hargaDialogSchema, type HargaFormValues } from "../../lib/harga-form";
import { WholeNumberInput } from "../fields";
import type { HargaScreen } from "./harga-config";
import { MarginBox } from "./margin-box";

export const millLabel = (m: Pick<Mill, "kode" | "nama">) => `${m.kode} - ${m.nama}`;

function startOf(row: HargaRow | null) {
  return {
    millId: row?.millId ?? "",
    tanggal: (row && fromCalendarDay(row.tanggal)) || new Date(),
    hargaKontrak: row?.hargaKontrak !== undefined && row?.hargaKontrak !== null ? String(row.hargaKontrak) : "",
    hargaKeSupplier: row?.hargaKeSupplier !== undefined && row?.hargaKeSupplier !== null ? String(row.hargaKeSupplier) : "",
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
  const form = useZodForm(hargaDialogSchema, { defaultValues: startOf(row), ...CHECKED_ON_SUBMIT });
  const kontrak = wholeNumberOf(useWatch({ control: form.control, name: "hargaKontrak" }));
  const supplier = wholeNumberOf(useWatch({ control: form.control, name: "hargaKeSupplier" }));

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{row ? screen.dialogTitle.edit : screen.dialogTitle.create}</DialogTitle>
          <DialogDescription>{row ? screen.dialogDescription.edit : screen.dialogDescription.create}</DialogDescription>
        </DialogHeader>
        <form
          className="grid gap-4"
          onSubmit={form.handleSubmit(onSubmit)}
        >
          <ControlledField control={form.control} name="millId" label="Mill" required id="harga-mill">
            {({ value, onChange }) => (
              <SearchableSelect
                items={mills}
                value={value}
                onSelect={(id) => onChange(id ?? "")}
                placeholder="Pilih Mill"
                searchPlaceholder="Cari mill..."
                emptyMessage="Tidak ada mill ditemukan."
                itemKey={(m) => m.id}
                itemLabel={millLabel}
              />
            )}
          </ControlledField>
          <ControlledField control={form.control} name="tanggal" label="Tanggal" required>
            {({ value, onChange }) => <DatePicker value={value} onChange={(d) => onChange(d ?? value)} />}
          </ControlledField>
          <ControlledField control={form.control} name="hargaKontrak" label={screen.kontrakLabel} required help={screen.kontrakHelp} id="hargaKontrak">
            {({ value, onChange, id }) => (
              <WholeNumberInput
                id={id}
                value={value}
                placeholder={screen.placeholders.kontrak}
                filterKeys={screen.filterKeys}
                onChange={onChange}
              />
            )}
          </ControlledField>
          <ControlledField control={form.control} name="hargaKeSupplier" label={screen.supplierLabel} required help={screen.supplierHelp} id="hargaKeSupplier">
            {({ value, onChange, id }) => (
              <WholeNumberInput
                id={id}
                value={value}
                placeholder={screen.placeholders.supplier}
                filterKeys={screen.filterKeys}
                onChange={onChange}
              />
            )}
          </ControlledField>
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
