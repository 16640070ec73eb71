import { FileSpreadsheetIcon, XIcon } from "lucide-react";
import { Controller, type UseFormReturn } from "react-hook-form";
import { Field } from "@/components/form/field";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { SearchableSelect } from "@/components/ui/searchable-select";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { toast } from "@/lib/toast";
import { BA_DOCUMENT_MAX_BYTES } from "../../api/ba-input-calls";
import { SHEET_FILE_ACCEPT, isSheetFileName } from "../../api/sheet-reader";
import type { BaInputOutput, BaInputValues } from "../../lib/ba-input-form";
import { FileChoice } from "./file-choice";

type Form = UseFormReturn<BaInputValues, unknown, BaInputOutput>;
type CompanyMill = NonNullable<Perusahaan["mills"]>[number];

function PercentInput({ form, name, id, placeholder }: { form: Form; name: "ppnPercent" | "pphPercent"; id: string; placeholder: string }) {
  return (
    <Controller
      control={form.control}
      name={name}
      render={({ field }) => (
        <Input
          id={id}
          type="number"
          min={0}
          max={100}
          step={0.01}
          placeholder={placeholder}
          value={field.value ?? ""}
          onBlur={field.onBlur}
          onChange={(e) => field.onChange(e.target.value === "" || !Number.isFinite(e.target.valueAsNumber) ? undefined : e.target.valueAsNumber)}
        />
      )}
    />
  );
}

export function BaHeaderCard({
  form,
  companies,
  companyMills,
  millId,
  onCompany,
  onMill,
  onPeriodeAwal,
  baFile,
  onBaFile,
}: {
  form: Form;
  companies: Perusahaan[];
  companyMills: CompanyMill[];
  millId: string | undefined;
  onCompany: (id: string | undefined) => void;
  onMill: (id: string | undefined) => void;
  onPeriodeAwal: (d: Date | undefined) => void;
  baFile: File | null;
  onBaFile: (f: File | null) => void;
}) {
  const errors = form.formState.errors;
  const ptId = form.watch("ptId");
  const chooseFile = (file: File | undefined) => {
    if (!file) return;
    if (!isSheetFileName(file.name)) return void toast.error("File BA harus berupa Excel (.xlsx, .xls, .xlsm)");
    if (file.size > BA_DOCUMENT_MAX_BYTES) return void toast.error("Ukuran file BA maksimal 10MB");
    onBaFile(file);
  };
  const date = (name: "tanggalTerima" | "periodeAwal" | "periodeAkhir", id: string, onChange?: (d: Date | undefined) => void, placeholder?: string) => (
    <Controller
      control={form.control}
      name={name}
      render={({ field }) => (
        <DatePicker
          id={id}
          value={field.value}
          placeholder={placeholder}
          onChange={(d) => {
            field.onChange(d);
            onChange?.(d);
          }}
        />
      )}
    />
  );
  return (
    <Card data-testid="ba-header">
      <CardHeader>
        <CardTitle>Header Berita Acara</CardTitle>
        <CardDescription>Informasi BA: PT, mill, periode, dan pajak.</CardDescription>
      </CardHeader>
      <CardContent className="grid items-start gap-4 md:grid-cols-2 lg:grid-cols-3">
        <Field label="PT" required error={errors.ptId?.message} htmlFor="ba-pt">
          <SearchableSelect
            items={companies}
            value={ptId}
            onSelect={onCompany}
            placeholder="Pilih PT..."
            searchPlaceholder="Cari PT..."
            emptyMessage="Tidak ada PT ditemukan."
            itemKey={(c) => c.id}
            itemLabel={(c) => c.nama}
          />
        </Field>
        {ptId && companyMills.length > 0 && (
          <Field label="Mill / PKS" help="PPN & PPH otomatis terisi sesuai default mill yang dipilih.">
            <SearchableSelect
              items={companyMills}
              value={millId}
              onSelect={onMill}
              placeholder="Pilih Mill / PKS..."
              searchPlaceholder="Cari Mill..."
              emptyMessage="Tidak ada Mill ditemukan."
              itemKey={(m) => m.id}
              itemLabel={(m) => [m.kode, m.nama].filter(Boolean).join(" — ")}
            />
          </Field>
        )}
        <Field label="Tanggal Terima" required htmlFor="ba-tanggal-terima" help="Format: Tanggal - Bulan - Tahun" error={errors.tanggalTerima?.message}>
          {date("tanggalTerima", "ba-tanggal-terima", undefined, "Pilih tanggal (dd-bulan-tahun)")}
        </Field>
        <Field label="Periode Awal" required htmlFor="ba-periode-awal" error={errors.periodeAwal?.message}>
          {date("periodeAwal", "ba-periode-awal", onPeriodeAwal)}
        </Field>
        <Field label="Periode Akhir" required htmlFor="ba-periode-akhir" error={errors.periodeAkhir?.message}>
          {date("periodeAkhir", "ba-periode-akhir")}
        </Field>
        <Field label="PPN (%)" htmlFor="ba-ppn" help="Contoh: 11, 12, 1 (persen)" error={errors.ppnPercent?.message}>
          <PercentInput form={form} name="ppnPercent" id="ba-ppn" placeholder="11" />
        </Field>
        <Field label="PPH (%)" htmlFor="ba-pph" help="Contoh: 0.25, 1, 2 (persen)" error={errors.pphPercent?.message}>
          <PercentInput form={form} name="pphPercent" id="ba-pph" placeholder="0.25" />
        </Field>
        <Field label="Upload File BA (opsional)" htmlFor="ba-file" help="Format: Excel (.xlsx, .xls) — maks. 10MB">
          {baFile ? (
            <div className="flex items-center gap-2 rounded-md border px-3 py-1.5 text-sm" data-testid="ba-file-chosen">
              <FileSpreadsheetIcon className="size-4 shrink-0 text-green-700" />
              <span className="truncate">{baFile.name}</span>
              <Button type="button" variant="ghost" size="icon" className="ml-auto size-7" aria-label="Hapus file BA" onClick={() => onBaFile(null)}>
                <XIcon />
              </Button>
            </div>
          ) : (
            <FileChoice id="ba-file" accept={SHEET_FILE_ACCEPT} onFile={chooseFile} />
          )}
        </Field>
      </CardContent>
    </Card>
  );
}
