import { zodResolver } from "@hookform/resolvers/zod";
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon } from "lucide-react";
import { useForm, useWatch } from "react-hook-form";
import { useWrite } from "@/lib/use-write";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Form, FormControl, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { toCalendarDay } from "@/lib/calendar-day";
import { terbilang } from "@/lib/format";
import { kreditService } from "../api/kredit-service";
import { useActiveSuppliers } from "../api/suppliers";
import { AmountInput } from "@/components/form/amount-input";
import { inputKreditSchema, kreditInputOf, type InputKreditValues } from "../lib/kredit-form";
import { KREDIT_INVALIDATES } from "./kredit-form-dialog";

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
  const form = useForm<InputKreditValues>({ resolver: zodResolver(inputKreditSchema), defaultValues: emptyValues() });
  const toList = () => void navigate({ to: "/kredit" });
  const save = useWrite({
    run: (v: InputKreditValues) => kreditService.create(kreditInputOf({ ...v, tanggalKredit: toCalendarDay(v.tanggalKredit) })),
    invalidates: KREDIT_INVALIDATES,
    success: "Kredit berhasil ditambahkan",
    fallback: "Gagal menambahkan kredit",
    onDone: () => {
      form.reset(emptyValues());
      toList();
    },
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
          <Form {...form}>
            <form className="grid gap-4" onSubmit={form.handleSubmit((v) => save.mutate(v))}>
              <FormField
                control={form.control}
                name="supplierId"
                render={({ field }) => (
                  <FormItem>
                    <FormLabel>
                      <Required>Supplier</Required>
                    </FormLabel>
                    <Select value={field.value} onValueChange={field.onChange}>
                      <FormControl>
                        <SelectTrigger className="w-full">
                          <SelectValue placeholder="Pilih supplier" />
                        </SelectTrigger>
                      </FormControl>
                      <SelectContent>
                        {(suppliers.data ?? []).map((s) => (
                          <SelectItem key={s.id} value={s.id}>
                            {s.nama}
                          </SelectItem>
                        ))}
                      </SelectContent>
                    </Select>
                    <FormMessage />
                  </FormItem>
                )}
              />
              <FormField
                control={form.control}
                name="tanggalKredit"
                render={({ field }) => (
                  <FormItem>
                    <FormLabel>
                      <Required>Tanggal Kredit</Required>
                    </FormLabel>
                    <FormControl>
                      <DatePicker value={field.value} onChange={field.onChange} />
                    </FormControl>
                    <FormMessage />
                  </FormItem>
                )}
              />
              <FormField
                control={form.control}
                name="jenisKredit"
                render={({ field }) => (
                  <FormItem>
                    <FormLabel>
                      <Required>Jenis Kredit</Required>
                    </FormLabel>
                    <FormControl>
                      <Input placeholder="Contoh: Pupuk, Pinjaman Uang, dll" maxLength={200} {...field} />
                    </FormControl>
                    <FormMessage />
                  </FormItem>
                )}
              />
              <FormField
                control={form.control}
                name="nilaiAwal"
                render={({ field }) => (
                  <FormItem>
                    <FormLabel>
                      <Required>Nilai Kredit (Rp)</Required>
                    </FormLabel>
                    <FormControl>
                      <AmountInput
                        prefixed
                        placeholder="0"
                        name={field.name}
                        ref={field.ref}
                        value={field.value ?? 0}
                        onValue={field.onChange}
                        onBlur={field.onBlur}
                      />
                    </FormControl>
                    <FormMessage />
                  </FormItem>
                )}
              />
              {amount > 0 && (
                <div className="rounded-md border bg-muted/40 px-3 py-2 text-sm" data-testid="terbilang">
                  <span className="font-medium">Terbilang:</span> <span className="italic">{terbilang(amount)}</span>
                </div>
              )}
              <FormField
                control={form.control}
                name="keterangan"
                render={({ field }) => (
                  <FormItem>
                    <FormLabel>Keterangan (Opsional)</FormLabel>
                    <FormControl>
                      <Textarea rows={4} placeholder="Tambahkan keterangan jika diperlukan" maxLength={1000} {...field} />
                    </FormControl>
                    <FormMessage />
                  </FormItem>
                )}
              />
              <div className="flex justify-end gap-2">
                <Button type="button" variant="outline" onClick={toList}>
                  Batal
                </Button>
                <Button type="submit" disabled={save.isPending}>
                  {save.isPending ? "Menyimpan..." : "Simpan Kredit"}
                </Button>
              </div>
            </form>
          </Form>
        </CardContent>
      </Card>
    </div>
  );
}
