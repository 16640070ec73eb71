import { Loader2Icon } from "lucide-react";
import { useState } from "react";
import type { Control } from "react-hook-form";
import { ControlledField } from "@/components/form/controlled-field";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { RadioGroup, RadioGroupItem } from "@/components/ui/small";
import type { z } from "zod";
import type { notaFormSchema, NotaFormOutput } from "../../lib/create-nota-form";

/** The nota's date and its supplier, chosen from a list the user can search by name. */
export function NotaInfoCard({
  control,
  suppliers,
  loading,
  onChooseSupplier,
}: {
  control: Control<z.input<typeof notaFormSchema>, unknown, NotaFormOutput>;
  suppliers: readonly { id: string; nama: string }[] | undefined;
  loading: boolean;
  /** The page decides whether the change needs the user's word first. */
  onChooseSupplier: (id: string) => void;
}) {
  const [supplierSearch, setSupplierSearch] = useState("");
  const shownSuppliers = (suppliers ?? []).filter((s) => s.nama.toLowerCase().includes(supplierSearch.toLowerCase()));
  return (
    <Card>
      <CardHeader>
        <CardTitle>Informasi Nota</CardTitle>
      </CardHeader>
      <CardContent className="grid gap-4">
        <ControlledField control={control} name="tanggalNota" label="Tanggal Nota" required>
          {({ value, onChange, id }) => <DatePicker id={id} value={value} onChange={onChange} />}
        </ControlledField>
        <ControlledField control={control} name="supplierId" label="Supplier" required>
          {({ value, id, "aria-invalid": invalid }) => (
            <>
              <Input placeholder="Cari relasi..." value={supplierSearch} onChange={(e) => setSupplierSearch(e.target.value)} />
              <RadioGroup
                id={id}
                aria-invalid={invalid}
                value={value}
                onValueChange={onChooseSupplier}
                className="max-h-60 gap-1 overflow-y-auto rounded-md border p-2"
                data-testid="supplier-list"
              >
                {loading && <Loader2Icon className="mx-auto size-5 animate-spin text-muted-foreground" />}
                {!loading && shownSuppliers.length === 0 && (
                  <p className="py-2 text-center text-sm text-muted-foreground">Tidak ada supplier ditemukan</p>
                )}
                {shownSuppliers.map((s) => (
                  <div key={s.id} className="flex items-center gap-2 rounded px-2 py-1.5 hover:bg-accent">
                    <RadioGroupItem value={s.id} id={`supplier-${s.id}`} />
                    <Label htmlFor={`supplier-${s.id}`} className="flex-1 cursor-pointer font-normal">
                      {s.nama}
                    </Label>
                  </div>
                ))}
              </RadioGroup>
            </>
          )}
        </ControlledField>
      </CardContent>
    </Card>
  );
}

/** Asks before a new supplier empties what was gathered for the old one. */
export function ChangeSupplierDialog({ open, onCancel, onConfirm }: { open: boolean; onCancel: () => void; onConfirm: () => void }) {
  return (
    <AlertDialog open={open} onOpenChange={(o) => !o && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Ganti Supplier?</AlertDialogTitle>
          <AlertDialogDescription>
            Anda akan mengganti supplier yang sudah dipilih sebelumnya. Semua daftar reflas, potongan, dan foto nota akan di-reset. Lanjutkan?
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Batal</AlertDialogCancel>
          <AlertDialogAction onClick={onConfirm}>Ya, ganti supplier</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
