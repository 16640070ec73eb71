import { useWatch } from "react-hook-form";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { formatNumber, terbilang } from "@/lib/format";
import { debtKindLabel, potonganFormSchema, type ActiveDebt, type PotonganValues } from "../../lib/create-nota-form";

export interface PotonganDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The deduction being edited, or an empty one. */
  initial: PotonganValues;
  debts: readonly ActiveDebt[];
  onSubmit: (value: PotonganValues) => void;
}

const NONE = "__none__";

export const EMPTY_POTONGAN: PotonganValues = { jenisPotongan: "", keterangan: "", nominal: 0, kreditId: null, utangPiutangId: null };

export function PotonganDialog({ open, onOpenChange, initial, debts, onSubmit }: PotonganDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      {open && <PotonganForm initial={initial} debts={debts} onSubmit={onSubmit} onCancel={() => onOpenChange(false)} />}
    </Dialog>
  );
}

function debtLabel(d: ActiveDebt): string {
  const head = `${debtKindLabel(d)} · sisa Rp ${formatNumber(d.nominalSisa)}`;
  return d.keterangan ? `${head} — ${d.keterangan}` : head;
}

function PotonganForm({
  initial,
  debts,
  onSubmit,
  onCancel,
}: {
  initial: PotonganValues;
  debts: readonly ActiveDebt[];
  onSubmit: (value: PotonganValues) => void;
  onCancel: () => void;
}) {
  const form = useZodForm(potonganFormSchema, { defaultValues: initial });
  const nominal = useWatch({ control: form.control, name: "nominal" });
  const linkedId = useWatch({ control: form.control, name: "utangPiutangId" });
  const rounded = typeof nominal === "number" && Number.isFinite(nominal) ? Math.round(nominal) : 0;
  const linked = debts.find((d) => d.id === linkedId);

  return (
    <DialogContent className="sm:max-w-[520px]" data-testid="potongan-dialog">
      <DialogHeader>
        <DialogTitle>Tambah Potongan</DialogTitle>
        <DialogDescription>
          Potongan mengurangi total yang dibayar ke relasi. Opsional: tautkan ke utang/piutang relasi yang tercatat untuk mengurangi sisanya.
        </DialogDescription>
      </DialogHeader>
      {/* The schema's messages, not the browser's own, judge the nominal. */}
      <form
        noValidate
        className="grid gap-4"
        onSubmit={(e) => {
          e.stopPropagation();
          void form.handleSubmit(onSubmit)(e);
        }}
      >
        <ControlledField control={form.control} name="jenisPotongan" label="Jenis Potongan" required>
          {(field) => <Input placeholder="Contoh: Potongan kualitas, Potongan angkutan, ..." {...field} />}
        </ControlledField>
        <ControlledField
          control={form.control}
          name="nominal"
          label="Nominal"
          required
          help={rounded > 0 ? `Terbilang: ${terbilang(rounded)}` : undefined}
        >
          {({ value, onChange, ...field }) => (
            <Input
              type="number"
              min={0}
              step={1}
              placeholder="0"
              {...field}
              value={Number.isFinite(value) ? value : ""}
              onChange={(e) => onChange(e.target.value === "" ? Number.NaN : e.target.valueAsNumber)}
            />
          )}
        </ControlledField>
        <ControlledField control={form.control} name="keterangan" label="Keterangan">
          {(field) => <Textarea rows={3} placeholder="Keterangan potongan (opsional)" {...field} value={field.value ?? ""} />}
        </ControlledField>
        <ControlledField control={form.control} name="utangPiutangId" label="Tutup utang/piutang relasi (opsional)">
          {({ value, onChange, id, "aria-invalid": invalid }) =>
            debts.length > 0 ? (
              <>
                <Select value={value ?? undefined} onValueChange={(v) => onChange(v === NONE ? null : v)}>
                  <SelectTrigger id={id} aria-invalid={invalid} className="w-full">
                    <SelectValue placeholder="Potongan biasa (tidak tercatat)" />
                  </SelectTrigger>
                  <SelectContent>
                    <SelectItem value={NONE}>Potongan biasa (tidak menutup utang/piutang)</SelectItem>
                    {debts.map((d) => (
                      <SelectItem key={d.id} value={d.id}>
                        {debtLabel(d)}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
                {linked &&
                  (rounded > linked.nominalSisa ? (
                    <p className="text-xs text-destructive">
                      Nominal melebihi sisa (Rp {formatNumber(linked.nominalSisa)}). Kelebihan tidak akan mengurangi utang/piutang.
                    </p>
                  ) : (
                    <p className="text-xs text-muted-foreground">
                      Potongan ini akan mengurangi sisa {linked.jenis} menjadi Rp {formatNumber(Math.max(0, linked.nominalSisa - rounded))}.
                    </p>
                  ))}
              </>
            ) : (
              <p className="rounded-md border border-dashed px-3 py-2 text-xs text-muted-foreground">
                Relasi ini tidak punya utang/piutang aktif tercatat. Potongan tetap bisa dipakai sebagai potongan biasa.
              </p>
            )
          }
        </ControlledField>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>
            Batal
          </Button>
          <Button type="submit">Tambah Potongan</Button>
        </DialogFooter>
      </form>
    </DialogContent>
  );
}
