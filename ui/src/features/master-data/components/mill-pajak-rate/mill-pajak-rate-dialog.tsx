import { useState } from "react";
import { Button } from "@/components/ui/button";
import { DatePicker } from "@/components/ui/date-picker";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import type { Mill } from "@/entities/mill/types";
import { percentValue, type MillPajakRateRow, type MillPajakRateValues } from "@/entities/mill-pajak-rate/api";
import { acceptsPercentText, checkRateForm, percentOfText, type RateFormErrors } from "../../lib/mill-pajak-rate-form";

const millLabel = (m: Pick<Mill, "kode" | "nama">) => `${m.kode} - ${m.nama}`;

function textOf(v: unknown): string {
  const n = percentValue(v);
  return n === null ? "" : String(n);
}

function Required({ children, htmlFor }: { children: string; htmlFor?: string }) {
  return (
    <Label htmlFor={htmlFor}>
      {children} <span className="text-red-600">*</span>
    </Label>
  );
}

/** Built afresh at each opening (the page keys it), so a new form starts from its defaults. */
export function MillPajakRateDialog({
  row,
  mills,
  isPending,
  onSubmit,
  onClose,
}: {
  row: MillPajakRateRow | null;
  mills: Mill[];
  isPending: boolean;
  onSubmit: (values: MillPajakRateValues) => void;
  onClose: () => void;
}) {
  const [millId, setMillId] = useState(row?.millId ?? "");
  const [tanggal, setTanggal] = useState<Date>((row && fromCalendarDay((row.tanggal ?? "").slice(0, 10))) || new Date());
  const [ppnText, setPpnText] = useState(textOf(row?.ppnPercent));
  const [pphText, setPphText] = useState(textOf(row?.pphPercent));
  const [errors, setErrors] = useState<RateFormErrors>({});

  const submit = (e: React.FormEvent) => {
    e.preventDefault();
    const found = checkRateForm({ millId, ppnText, pphText });
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    onSubmit({ millId, tanggal: toCalendarDay(tanggal), ppnPercent: percentOfText(ppnText) ?? 0, pphPercent: percentOfText(pphText) ?? 0 });
  };
  const typed = (set: (t: string) => void) => (e: React.ChangeEvent<HTMLInputElement>) => {
    if (acceptsPercentText(e.target.value)) set(e.target.value);
  };

  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[520px]">
        <DialogHeader>
          <DialogTitle>{row ? "Edit Tarif PPN/PPH Mill" : "Tambah Tarif PPN/PPH Mill"}</DialogTitle>
          <DialogDescription>
            {row
              ? "Ubah tarif PPN/PPH untuk mill dan tanggal berlaku ini."
              : "Set tarif PPN/PPH untuk mill mulai tanggal tertentu. Tambah baris baru bila tarif berubah di periode berikutnya (history tersimpan)."}
          </DialogDescription>
        </DialogHeader>
        <form className="grid gap-4" onSubmit={submit} noValidate>
          <div className="grid gap-2">
            <Required>Mill</Required>
            <SearchableSelect
              items={mills}
              value={millId}
              onSelect={(id) => setMillId(id ?? "")}
              placeholder="Pilih Mill"
              searchPlaceholder="Cari mill..."
              emptyMessage="Tidak ada mill ditemukan."
              itemKey={(m) => m.id}
              itemLabel={millLabel}
              disabled={row !== null}
            />
            {row && <p className="text-xs text-muted-foreground">Mill tidak bisa diubah saat edit. Hapus &amp; buat baru bila salah mill.</p>}
            {errors.millId && <p className="text-sm text-red-600">{errors.millId}</p>}
          </div>
          <div className="grid gap-2">
            <Required>Tanggal Berlaku</Required>
            <DatePicker value={tanggal} onChange={(d) => d && setTanggal(d)} />
            <p className="text-xs text-muted-foreground">Tarif berlaku mulai tanggal ini sampai ada tarif baru yang lebih baru.</p>
          </div>
          <div className="grid grid-cols-2 gap-3">
            <div className="grid gap-2">
              <Required htmlFor="rate-ppn">PPN (%)</Required>
              <Input id="rate-ppn" inputMode="decimal" placeholder="Contoh: 11" value={ppnText} onChange={typed(setPpnText)} />
              {errors.ppnPercent && <p className="text-sm text-red-600">{errors.ppnPercent}</p>}
            </div>
            <div className="grid gap-2">
              <Required htmlFor="rate-pph">PPH (%)</Required>
              <Input id="rate-pph" inputMode="decimal" placeholder="Contoh: 0,25" value={pphText} onChange={typed(setPphText)} />
              {errors.pphPercent && <p className="text-sm text-red-600">{errors.pphPercent}</p>}
            </div>
          </div>
          <p className="text-xs text-muted-foreground">PPH 0% diperbolehkan. Boleh pakai koma untuk desimal (mis. 0,25).</p>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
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
