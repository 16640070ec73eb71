import { useQuery } from "@tanstack/react-query";
import { CalculatorIcon, ClipboardPasteIcon, Loader2Icon, MinusIcon, PlusIcon, UploadIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type * as React from "react";
import { useWatch } from "react-hook-form";
import { z } from "zod";
import { AmountInput } from "@/components/form/amount-input";
import { ControlledField } from "@/components/form/controlled-field";
import { Field } from "@/components/form/field";
import { useZodForm } from "@/components/form/use-zod-form";
import { PhotoViewer } from "@/components/photo-viewer";
import { ProtectedImage } from "@/components/protected-image";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { DateField } from "@/components/ui/date-field";
import { isWholeNumberKey } from "@/lib/input-rules";
import { pasteImageFromClipboard } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { millQueries } from "@/entities/mill/api";
import type { Mill } from "@/entities/mill/types";
import type { Reflas } from "@/entities/reflas/api";
import { supplierQueries } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";
import { calculateNettoThenNilai, calculateRawWeightNilai, firstReflasWithNumber } from "../api/reflas-edit-calls";
import { useUpdateReflas } from "../api/use-update-reflas";
import { tryOpenPhotoViewer } from "../lib/reflas-windows";
import {
  gradingOf,
  initialValues,
  isDuplicate,
  isGradingText,
  needsDuplicateCheck,
  readOnlyNetto,
  reflasEditModes,
  stepGrading,
  weightOf,
} from "../lib/reflas-edit-rules";
import { formatCurrency } from "@/lib/format";

const whole = z.number().int().min(0);
const schema = z.object({
  tanggalReflas: z.string(),
  millId: z.string(),
  supplierId: z.string(),
  noReflas: z.string(),
  supir: z.string(),
  noPolisi: z.string(),
  noSuratJalan: z.string(),
  beratNetto: whole,
  beratMentah: whole,
  beratMasak: whole,
  gradingPersen: z.number().min(0).max(100),
  hargaTbs: whole,
  hargaBrondolan: whole,
  insentifHarga: whole,
  hargaBeratMentah: whole,
});

const PLACEHOLDER_PHOTO = "/placeholder/reflas.png";
const blockNonDigits = (e: React.KeyboardEvent) => {
  if (!isWholeNumberKey(e)) e.preventDefault();
};

/** "-" or "+": one step on press, then one every 100 ms while held. */
function StepButton({ direction, onStep, label }: { direction: 1 | -1; onStep: (d: 1 | -1) => void; label: string }) {
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const stop = () => {
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
  };
  useEffect(() => stop, []);
  return (
    <Button
      type="button"
      variant="outline"
      size="icon"
      aria-label={label}
      onPointerDown={() => {
        onStep(direction);
        stop();
        timer.current = setInterval(() => onStep(direction), 100);
      }}
      onPointerUp={stop}
      onPointerLeave={stop}
    >
      {direction > 0 ? <PlusIcon /> : <MinusIcon />}
    </Button>
  );
}

export function ReflasEditForm({ reflas, onSaved, onCancel }: { reflas: Reflas; onSaved: () => void; onCancel: () => void }) {
  const [modes] = useState(() => reflasEditModes(reflas));
  const form = useZodForm(schema, { defaultValues: initialValues(reflas) });
  const { control, setValue, getValues } = form;
  const v = useWatch({ control });
  const [gradingText, setGradingText] = useState(() => (reflas.gradingPersen ? String(reflas.gradingPersen) : ""));
  const [nilai, setNilai] = useState<number | null>(null);
  const [computing, setComputing] = useState(false);
  const [photo, setPhoto] = useState<{ file: File; url: string } | null>(null);
  const [photoOpen, setPhotoOpen] = useState<"new" | "old" | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const mills = useQuery(millQueries.rows({ isActive: true, limit: 100 }));
  const suppliers = useQuery(supplierQueries.active(100));
  const listsFailed = mills.isError || suppliers.isError;
  useEffect(() => {
    if (listsFailed) toast.error("Gagal memuat data pabrik atau supplier. Coba lagi.");
  }, [listsFailed]);

  // A delivery booked without ids finds its mill and supplier by code or name.
  useEffect(() => {
    if (getValues("millId") || !mills.data) return;
    const same = (a: unknown, b: unknown) => typeof a === "string" && typeof b === "string" && a.toLowerCase() === b.toLowerCase();
    const m = mills.data.find((x) => same(x.kode, reflas.millKode) || same(x.nama, reflas.millNama));
    if (m) setValue("millId", m.id);
  }, [mills.data, reflas.millKode, reflas.millNama, getValues, setValue]);
  useEffect(() => {
    if (getValues("supplierId") || !suppliers.data) return;
    const s = suppliers.data.find((x) => typeof reflas.supplierNama === "string" && x.nama.toLowerCase() === reflas.supplierNama.toLowerCase());
    if (s) setValue("supplierId", s.id);
  }, [suppliers.data, reflas.supplierNama, getValues, setValue]);

  // The verdict belongs to the number it was reached for: typing on drops it at once.
  const noReflas = v.noReflas ?? "";
  const [verdict, setVerdict] = useState<{ no: string; duplicate: boolean } | null>(null);
  const [checkingFor, setCheckingFor] = useState<string | null>(null);
  const mustCheck = needsDuplicateCheck(noReflas, reflas.noReflas ?? "");
  const duplicate = mustCheck && verdict?.no === noReflas && verdict.duplicate;
  const checking = mustCheck && checkingFor === noReflas;
  useEffect(() => {
    if (!needsDuplicateCheck(noReflas, reflas.noReflas ?? "")) return;
    let live = true;
    const t = setTimeout(() => {
      setCheckingFor(noReflas);
      firstReflasWithNumber(noReflas)
        .then(
          (first) => live && setVerdict({ no: noReflas, duplicate: isDuplicate(first, noReflas, reflas.id) }),
          () => live && toast.error("Gagal memeriksa duplikat no. reflas. Coba lagi."),
        )
        .finally(() => live && setCheckingFor(null));
    }, 500);
    return () => {
      live = false;
      clearTimeout(t);
    };
  }, [noReflas, reflas.noReflas, reflas.id]);

  useEffect(() => () => {
    if (photo) URL.revokeObjectURL(photo.url);
  }, [photo]);

  const save = useUpdateReflas(reflas.id, () => {
    setNilai(null);
    onSaved();
  });

  const values = { beratNetto: v.beratNetto ?? 0, beratMentah: v.beratMentah ?? 0, beratMasak: v.beratMasak ?? 0 };
  const weight = weightOf(values, modes);
  const grading = v.gradingPersen ?? 0;

  const stepGradingBy = (d: 1 | -1) => {
    const g = stepGrading(getValues("gradingPersen"), d);
    setValue("gradingPersen", g);
    setGradingText(g === 0 ? "" : String(g));
  };

  const choose = (file: File | null | undefined) => {
    if (!file) return;
    setPhoto({ file, url: URL.createObjectURL(file) });
  };
  const paste = async () => {
    const r = await pasteImageFromClipboard();
    if (r.kind === "image") choose(r.file);
    else toast.error("Tidak ada gambar di clipboard");
  };

  const recalculate = async () => {
    const f = getValues();
    const w = weightOf(f, modes);
    if (w <= 0 || (!modes.rawWeight && f.gradingPersen < 0)) {
      toast.error(modes.rawWeight ? "Berat Mentah dan/atau Berat Masak harus diisi" : "Berat Netto dan Grading harus diisi dengan benar");
      return;
    }
    const price = modes.brondolan ? f.hargaBrondolan : f.hargaTbs;
    if (price <= 0) {
      toast.error(`Harga ${modes.brondolan ? "Brondolan" : "TBS"} harus diisi`);
      return;
    }
    if (f.insentifHarga < 0) {
      toast.error("Insentif tidak boleh negatif");
      return;
    }
    setComputing(true);
    try {
      const n = modes.rawWeight
        ? await calculateRawWeightNilai({ weight: w, hargaTbs: f.hargaTbs, insentifHarga: f.insentifHarga, beratMentah: f.beratMentah, hargaBeratMentah: f.hargaBeratMentah })
        : await calculateNettoThenNilai(f.beratNetto, f.gradingPersen, price, f.insentifHarga);
      setNilai(n);
      toast.success("Kalkulasi selesai");
    } catch {
      toast.error("Gagal melakukan kalkulasi");
    } finally {
      setComputing(false);
    }
  };

  const submit = form.handleSubmit((values) => {
    if (duplicate) return;
    save.mutate({ values, modes, photo: photo?.file ?? null });
  });

  const oldPhoto = reflas.fotoReflas && reflas.fotoReflas !== PLACEHOLDER_PHOTO ? reflas.fotoReflas : null;
  // A new photo is previewed here; a stored one opens in the image viewer's window where there is one.
  const viewPhoto = () => {
    if (photo) setPhotoOpen("new");
    else if (oldPhoto && !tryOpenPhotoViewer(oldPhoto, `Foto Reflas ${v.noReflas ?? ""}`)) setPhotoOpen("old");
  };
  const amount = (name: "beratNetto" | "beratMentah" | "beratMasak" | "hargaTbs" | "hargaBrondolan" | "hargaBeratMentah" | "insentifHarga", label: string, placeholder: string, help?: string) => (
    <ControlledField control={control} name={name} label={label} help={help}>
      {(f) => <AmountInput id={f.id} name={f.name} ref={f.ref} value={f.value} onValue={f.onChange} onBlur={f.onBlur} onKeyDown={blockNonDigits} placeholder={placeholder} />}
    </ControlledField>
  );
  const text = (name: "noSuratJalan" | "supir" | "noPolisi", label: string, placeholder: string) => (
    <ControlledField control={control} name={name} label={label}>
      {(f) => <Input {...f} placeholder={placeholder} />}
    </ControlledField>
  );

  return (
    <form className="space-y-4" onSubmit={(e) => void submit(e)} data-testid="reflas-edit-form">
      <div className="grid gap-4 sm:grid-cols-2">
        <ControlledField control={control} name="tanggalReflas" label="Tanggal Reflas">
          {(f) => <DateField {...f} />}
        </ControlledField>
        <Field label="Mill (PKS)">
          <SearchableSelect<Mill>
            items={mills.data ?? []}
            value={v.millId}
            onSelect={(id) => setValue("millId", id ?? "")}
            placeholder="Pilih mill..."
            searchPlaceholder="Cari mill..."
            emptyMessage="Mill tidak ditemukan."
            itemKey={(m) => m.id}
            itemLabel={(m) => `${m.kode} - ${m.nama}`}
            itemSearchValue={(m) => `${m.kode} ${m.nama}`}
          />
        </Field>
        <Field label="Relasi">
          <SearchableSelect<Supplier>
            items={suppliers.data ?? []}
            value={v.supplierId}
            onSelect={(id) => setValue("supplierId", id ?? "")}
            placeholder="Pilih supplier..."
            searchPlaceholder="Cari relasi..."
            emptyMessage="Relasi tidak ditemukan."
            itemKey={(s) => s.id}
            itemLabel={(s) => s.nama}
          />
        </Field>
        <ControlledField control={control} name="noReflas" label="No Reflas" help={checking ? "Memeriksa duplikat..." : undefined}>
          {(f) => (
            <>
              <Input {...f} placeholder="Masukkan no reflas" aria-invalid={duplicate} className={cn(duplicate && "border-destructive")} />
              {duplicate && <p className="text-sm text-destructive" data-testid="duplicate-warning">⚠️ No Reflas sudah ada di sistem (Duplikat)</p>}
            </>
          )}
        </ControlledField>
        {text("noSuratJalan", "No Surat Jalan", "Masukkan no surat jalan")}
        {text("supir", "Supir (Driver)", "Nama supir")}
        {text("noPolisi", "No Polisi", "No polisi kendaraan")}
      </div>

      <Field label="Foto Reflas">
        <input ref={fileInput} type="file" accept="image/*" className="hidden" data-testid="reflas-photo-input" onChange={(e) => choose(e.target.files?.[0])} />
        {photo || oldPhoto ? (
          <div className="flex flex-wrap items-start gap-3">
            <button type="button" className="h-24 w-32 overflow-hidden rounded-md border" onClick={viewPhoto} aria-label="Lihat foto reflas">
              {photo ? <img src={photo.url} alt="Foto baru" className="size-full object-cover" /> : <ProtectedImage src={oldPhoto ?? undefined} alt="Foto Reflas" className="size-full object-cover" />}
            </button>
            <div className="flex flex-wrap gap-2">
              <Button type="button" variant="outline" onClick={() => fileInput.current?.click()}>
                <UploadIcon />
                {photo ? "Ganti Foto" : "Upload Foto Baru"}
              </Button>
              <Button type="button" variant="outline" onClick={() => void paste()}>
                <ClipboardPasteIcon />
                Paste
              </Button>
              {photo && (
                <Button type="button" variant="ghost" onClick={() => setPhoto(null)}>
                  Batal Upload
                </Button>
              )}
              {photo && <p className="w-full text-xs text-muted-foreground">Foto baru akan diupload saat simpan</p>}
            </div>
          </div>
        ) : (
          <div className="flex gap-2">
            <button type="button" className="flex h-24 flex-1 items-center justify-center rounded-md border border-dashed text-sm text-muted-foreground" onClick={() => fileInput.current?.click()}>
              Klik untuk upload foto reflas
            </button>
            <Button type="button" variant="outline" onClick={() => void paste()}>
              <ClipboardPasteIcon />
              Paste
            </Button>
          </div>
        )}
      </Field>

      <div className="grid gap-4 sm:grid-cols-2">
        {modes.rawWeight ? (
          <>
            {amount("beratMentah", "Berat Mentah (kg)", "0")}
            {amount("beratMasak", "Berat Masak (kg)", "0")}
          </>
        ) : (
          <>
            {amount("beratNetto", "Bruto (kg)", "Bruto / berat kotor (bilangan bulat)", "Bilangan bulat saja (tidak ada decimal)")}
            <Field label="Grading (%)" htmlFor="grading" help="Angka saja, desimal pakai titik (contoh: 12.5). Gunakan tombol +/- untuk penyesuaian cepat.">
              <div className="flex gap-2">
                <StepButton direction={-1} onStep={stepGradingBy} label="Kurangi grading" />
                <Input
                  id="grading"
                  inputMode="decimal"
                  placeholder="Grading persen (desimal pakai titik, mis. 12.5)"
                  value={gradingText}
                  onChange={(e) => {
                    if (!isGradingText(e.target.value)) return;
                    setGradingText(e.target.value);
                    setValue("gradingPersen", gradingOf(e.target.value));
                  }}
                  onBlur={() => setGradingText(grading === 0 ? "" : String(grading))}
                />
                <StepButton direction={1} onStep={stepGradingBy} label="Tambah grading" />
              </div>
            </Field>
            <Field label="Netto (kg)" htmlFor="netto" help="Dihitung dari Bruto dan Grading (read-only)">
              <Input id="netto" readOnly value={String(readOnlyNetto(values.beratNetto, grading))} className="bg-muted" />
            </Field>
          </>
        )}
      </div>

      <div className="grid gap-4 sm:grid-cols-2">
        {modes.brondolan
          ? amount("hargaBrondolan", "Harga Brondolan (Rp/kg)", "Harga brondolan", "Bilangan bulat saja")
          : amount("hargaTbs", "Harga TBS (Rp/kg)", "Harga TBS", "Bilangan bulat saja")}
        {!modes.brondolan && modes.rawWeight && amount("hargaBeratMentah", "Harga Berat Mentah (Rp/kg)", "Harga berat mentah (opsional)", "Opsional. Untuk nilai dari berat mentah.")}
        {amount("insentifHarga", "Insentif (Rp/kg)", "Insentif harga", "Bilangan bulat saja")}
      </div>

      <div className="space-y-2">
        <Button type="button" variant="secondary" disabled={computing || weight <= 0} onClick={() => void recalculate()}>
          {computing ? <Loader2Icon className="animate-spin" /> : <CalculatorIcon />}
          {computing ? "Menghitung..." : "Kalkulasi Ulang"}
        </Button>
        {nilai !== null && (
          <div className="rounded-md border bg-muted/40 p-3" data-testid="nilai-akhir">
            <div className="text-sm text-muted-foreground">Nilai Akhir:</div>
            <div className="text-lg font-bold">{formatCurrency(nilai)}</div>
          </div>
        )}
      </div>

      <div className="flex justify-end gap-2 border-t pt-4">
        <Button type="button" variant="outline" onClick={onCancel}>
          Batal
        </Button>
        <Button type="submit" disabled={save.isPending || duplicate}>
          {save.isPending && <Loader2Icon className="animate-spin" />}
          Simpan Perubahan
        </Button>
      </div>

      <Dialog open={photoOpen !== null} onOpenChange={(o) => !o && setPhotoOpen(null)}>
        <DialogContent className="sm:max-w-3xl">
          <DialogHeader>
            <DialogTitle>{photoOpen === "new" ? `Foto Reflas ${v.noReflas ?? ""} (baru)` : `Foto Reflas ${v.noReflas ?? ""}`}</DialogTitle>
          </DialogHeader>
          <PhotoViewer className="h-[60vh]" contentKey={photoOpen ?? ""}>
            {photoOpen === "new" && photo ? (
              <img src={photo.url} alt="Foto baru" className="max-h-full max-w-full object-contain" draggable={false} />
            ) : (
              <ProtectedImage src={oldPhoto ?? undefined} alt="Foto Reflas" className="max-h-full max-w-full object-contain" />
            )}
          </PhotoViewer>
        </DialogContent>
      </Dialog>
    </form>
  );
}
