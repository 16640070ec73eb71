import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon } from "lucide-react";
import { useWatch } from "react-hook-form";
import { AmountInput } from "@/components/form/amount-input";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { terbilang } from "@/lib/format";
import { useCreateKredit } from "../api/kredit-writes";
import { useActiveSuppliers } from "../api/suppliers";
import { inputKreditSchema, type InputKreditValues } from "../lib/kredit-form";

function Required({ children }: { children: string }) {
  return (
    <>
      {children} <span className="text-red-500">*</span>
    </>
  );
}

const emptyValues = (): Partial<InputKreditValues> => ({ supplierId: "", tanggalKredit: new Date(), jenisKredit: "", nilaiAwal: undefined, keterangan: "" });

export function InputKreditPage() {
  const navigate = useNavigate();
  const suppliers = useActiveSuppliers();
  const form = useZodForm(inputKreditSchema, { defaultValues: emptyValues() });
  const toList = () => void navigate({ to: "/kredit" });
  const save = useCreateKredit(() => {
    form.reset(emptyValues());
    toList();
  });
  const amount = useWatch({ control: form.control, name: "nilaiAwal" }) ?? 0;

  return (
    <div className="space-y-4 p-6">
      <div className="flex items-start gap-3">
        <Button variant="ghost" size="icon" aria-label="Kembali" onClick={toList}>
          <ArrowLeftIcon />
        </Button>
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Input Kredit</h1>
          <p className="text-sm text-muted-foreground">Tambahkan kredit/hutang baru untuk supplier</p>
        </div>
      </div>
      <Card className="max-w-2xl">
        <CardHeader>
          <CardTitle>Form Input Kredit</CardTitle>
          <CardDescription>Isi form di bawah untuk menambahkan kredit baru</CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-4" onSubmit={form.handleSubmit((v) => save.mutate(v))}>
            <ControlledField control={form.control} name="supplierId" label={<Required>Supplier</Required>}>
              {({ value, onChange, id, "aria-invalid": invalid }) => (
                <Select value={value} onValueChange={onChange}>
                  <SelectTrigger id={id} aria-invalid={invalid} className="w-full">
                    <SelectValue placeholder="Pilih supplier" />
                  </SelectTrigger>
                  <SelectContent>
                    {(suppliers.data ?? []).map((s) => (
                      <SelectItem key={s.id} value={s.id}>
                        {s.nama}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
              )}
            </ControlledField>
            <ControlledField control={form.control} name="tanggalKredit" label={<Required>Tanggal Kredit</Required>}>
              {({ value, onChange, id }) => <DatePicker id={id} value={value} onChange={onChange} />}
            </ControlledField>
            <ControlledField control={form.control} name="jenisKredit" label={<Required>Jenis Kredit</Required>}>
              {(field) => <Input placeholder="Contoh: Pupuk, Pinjaman Uang, dll" maxLength={200} {...field} />}
            </ControlledField>
            <ControlledField control={form.control} name="nilaiAwal" label={<Required>Nilai Kredit (Rp)</Required>}>
              {({ value, onChange, ...field }) => <AmountInput prefixed placeholder="0" {...field} value={value ?? 0} onValue={onChange} />}
            </ControlledField>
            {amount > 0 && (
              <div className="rounded-md border bg-muted/40 px-3 py-2 text-sm" data-testid="terbilang">
                <span className="font-medium">Terbilang:</span> <span className="italic">{terbilang(amount)}</span>
              </div>
            )}
            <ControlledField control={form.control} name="keterangan" label="Keterangan (Opsional)">
              {(field) => <Textarea rows={4} placeholder="Tambahkan keterangan jika diperlukan" maxLength={1000} {...field} />}
            </ControlledField>
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={toList}>
                Batal
              </Button>
              <Button type="submit" disabled={save.isPending}>
                {save.isPending ? "Menyimpan..." : "Simpan Kredit"}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
