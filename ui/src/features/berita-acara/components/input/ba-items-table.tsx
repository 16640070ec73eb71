import { PlusIcon, Trash2Icon, TriangleAlertIcon } from "lucide-react";
import { useState } from "react";
import { Controller, useFieldArray, type UseFormReturn } from "react-hook-form";
import { Button } from "@/components/ui/button";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { readNetto } from "../../lib/ba-readers";
import type { BaMode } from "../../lib/ba-import";
import type { BaInputOutput, BaInputValues } from "../../lib/ba-input-form";

type Form = UseFormReturn<BaInputValues, unknown, BaInputOutput>;

/** A whole number of kilograms: typed freely, read by the netto reader when the field is left. */
function NettoInput({ value, onChange, id, invalid }: { value: number | undefined; onChange: (n: number) => void; id: string; invalid: boolean }) {
  const [typing, setTyping] = useState<string | null>(null);
  return (
    <Input
      id={id}
      inputMode="numeric"
      className="w-28 text-right"
      aria-invalid={invalid}
      value={typing ?? (value === undefined ? "" : String(value))}
      onChange={(e) => setTyping(e.target.value)}
      onBlur={() => {
        if (typing !== null) onChange(readNetto(typing));
        setTyping(null);
      }}
    />
  );
}

export function BaItemsTable({ form, mode, onNumberLeft, newItem }: { form: Form; mode: BaMode; onNumberLeft: (index: number) => void; newItem: () => BaInputValues["items"][number] }) {
  const { fields, append, remove } = useFieldArray({ control: form.control, name: "items" });
  const errors = form.formState.errors.items;
  const byNumber = mode === "reflas";
  return (
    <div className="space-y-3" data-testid="ba-items">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-lg font-semibold">Item Berita Acara</h2>
          <p className="text-sm text-muted-foreground">Hasil import/paste muncul di sini & bisa diedit. Nilai kontrak dan DPP dihitung di menu rekonsiliasi, bukan di sini.</p>
        </div>
        <Button type="button" variant="outline" onClick={() => append(newItem())}>
          <PlusIcon />
          Tambah Item
        </Button>
      </div>
      {fields.length === 0 ? (
        <p className="rounded-md border border-dashed p-6 text-center text-sm text-muted-foreground" data-testid="ba-items-empty">
          Belum ada item. Pakai Import Excel / Input Cepat di atas, atau klik &quot;Tambah Item&quot;.
        </p>
      ) : (
        <div className="max-h-[60vh] overflow-auto rounded-md border">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead className="w-10">#</TableHead>
                <TableHead>Tanggal Timbang</TableHead>
                {byNumber && <TableHead>No Reflas</TableHead>}
                <TableHead>Supir</TableHead>
                <TableHead>No Polisi</TableHead>
                <TableHead className="text-right">Netto (kg)</TableHead>
                <TableHead className="w-10" />
              </TableRow>
            </TableHeader>
            <TableBody>
              {fields.map((f, i) => {
                const e = errors?.[i];
                return (
                  <TableRow key={f.id} data-testid="ba-item-row">
                    <TableCell className="text-muted-foreground">{i + 1}</TableCell>
                    <TableCell className="min-w-40">
                      <Controller
                        control={form.control}
                        name={`items.${i}.tanggalTimbang`}
                        render={({ field }) => <DatePicker value={field.value} onChange={field.onChange} />}
                      />
                      {e?.tanggalTimbang?.message && <p className="text-xs text-destructive">{e.tanggalTimbang.message}</p>}
                    </TableCell>
                    {byNumber && (
                      <TableCell>
                        <Input aria-label={`No Reflas ${i + 1}`} className="min-w-32" {...form.register(`items.${i}.noReflas`, { onBlur: () => onNumberLeft(i) })} />
                      </TableCell>
                    )}
                    <TableCell>
                      <Input aria-label={`Supir ${i + 1}`} className="min-w-32" {...form.register(`items.${i}.supir`)} />
                    </TableCell>
                    <TableCell>
                      <Input aria-label={`No Polisi ${i + 1}`} className="min-w-28" {...form.register(`items.${i}.noPolisi`)} />
                    </TableCell>
                    <TableCell className="text-right">
                      <Controller
                        control={form.control}
                        name={`items.${i}.netto`}
                        render={({ field }) => <NettoInput id={`ba-item-netto-${i}`} value={field.value} onChange={field.onChange} invalid={!!e?.netto} />}
                      />
                      {e?.netto?.message && <p className="text-xs text-destructive" data-testid="ba-item-netto-error">{e.netto.message}</p>}
                    </TableCell>
                    <TableCell>
                      <Button type="button" variant="ghost" size="icon" aria-label={`Hapus item ${i + 1}`} onClick={() => remove(i)}>
                        <Trash2Icon />
                      </Button>
                    </TableCell>
                  </TableRow>
                );
              })}
            </TableBody>
          </Table>
        </div>
      )}
      <div className="flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900">
        <TriangleAlertIcon className="mt-0.5 size-4 shrink-0" />
        <span>Recheck ulang hasil item BA dengan file asli sebelum simpan. Pastikan total item dari file sama dengan total item di tabel di atas.</span>
      </div>
    </div>
  );
}
