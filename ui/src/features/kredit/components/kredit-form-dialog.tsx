import { zodResolver } from "@hookform/resolvers/zod";
import { useForm } from "react-hook-form";
import { useWrite } from "@/lib/use-write";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Form, FormControl, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { kreditService, type Kredit } from "../api/kredit-service";
import type { SupplierOption } from "../api/suppliers";
import { dialogValuesOf, kreditDialogSchema, kreditInputOf, type KreditDialogValues } from "../lib/kredit-form";

export const KREDIT_INVALIDATES = [["kredits"], ["suppliers"]] as const;

/** Creates a credit (`kredit` null) or edits one; built afresh at each opening. */
export function KreditFormDialog({ kredit, suppliers, onClose }: { kredit: Kredit | null; suppliers: SupplierOption[]; onClose: () => void }) {
  const editing = kredit !== null;
  const form = useForm<KreditDialogValues>({ resolver: zodResolver(kreditDialogSchema), defaultValues: dialogValuesOf(kredit) });
  const create = useWrite({
    run: (v: KreditDialogValues) => kreditService.create(kreditInputOf(v)),
    invalidates: KREDIT_INVALIDATES,
    success: "Kredit berhasil ditambahkan",
    fallback: "Gagal menambahkan kredit",
    onDone: onClose,
  });
  const update = useWrite({
    run: (v: KreditDialogValues) => kreditService.update(kredit?.id ?? "", kreditInputOf(v)),
    invalidates: KREDIT_INVALIDATES,
    success: "Kredit berhasil diupdate",
    fallback: "Gagal mengupdate kredit",
    onDone: onClose,
  });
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
        <Form {...form}>
          <form className="grid gap-4" onSubmit={form.handleSubmit((v) => (editing ? update.mutate(v) : create.mutate(v)))}>
            <FormField
              control={form.control}
              name="supplierId"
              render={({ field }) => (
                <FormItem>
                  <FormLabel>Relasi *</FormLabel>
                  <Select value={field.value} onValueChange={field.onChange} disabled={editing}>
                    <FormControl>
                      <SelectTrigger className="w-full">
                        <SelectValue placeholder="Pilih Relasi" />
                      </SelectTrigger>
                    </FormControl>
                    <SelectContent>
                      {options.map((s) => (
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
                  <FormLabel>Tanggal Kredit *</FormLabel>
                  <FormControl>
                    <Input type="date" {...field} />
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
                  <FormLabel>Jenis Kredit *</FormLabel>
                  <FormControl>
                    <Input placeholder="Contoh: Pupuk, BBM, dll" maxLength={200} {...field} />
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
                  <FormLabel>Nilai Awal *</FormLabel>
                  <FormControl>
                    <Input
                      type="number"
                      step="0.01"
                      min="0"
                      placeholder="0"
                      name={field.name}
                      ref={field.ref}
                      onBlur={field.onBlur}
                      value={Number.isNaN(field.value) ? "" : field.value}
                      onChange={(e) => field.onChange(e.target.value === "" ? Number.NaN : e.target.valueAsNumber)}
                    />
                  </FormControl>
                  <FormMessage />
                </FormItem>
              )}
            />
            <FormField
              control={form.control}
              name="keterangan"
              render={({ field }) => (
                <FormItem>
                  <FormLabel>Keterangan</FormLabel>
                  <FormControl>
                    <Textarea placeholder="Keterangan tambahan (opsional)" maxLength={1000} {...field} />
                  </FormControl>
                  <FormMessage />
                </FormItem>
              )}
            />
            <DialogFooter>
              <Button type="button" variant="outline" onClick={onClose} disabled={pending}>
                Batal
              </Button>
              <Button type="submit" disabled={pending}>
                {editing ? "Update" : "Simpan"}
              </Button>
            </DialogFooter>
          </form>
        </Form>
      </DialogContent>
    </Dialog>
  );
}
