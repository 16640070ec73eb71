import { useMutation, useQueryClient } from "@tanstack/react-query";
import { FolderOpenIcon, Loader2Icon } from "lucide-react";
import { useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency, terbilang } from "@/lib/format";
import { toast } from "@/lib/toast";
import { dialog } from "@/shell";
import { beritaAcaraKeys, beritaAcaraService } from "@/entities/berita-acara/api";
import {
  digitsOnly,
  efakturFormError,
  efakturInViewMode,
  efakturSaveValues,
  normalizeEfakturDate,
  type EfakturForm,
} from "../lib/pajak-rules";
import { refreshAfterWrite } from "@/lib/write-refresh";

export interface EfakturInitial {
  noFakturPajakDjp: string | null;
  eFakturTanggal: string | null;
  eFakturPath: string | null;
  totalTagihanEfaktur: number | string | null;
}

const asForm = (v: EfakturInitial): EfakturForm => ({
  noFakturPajakDjp: v.noFakturPajakDjp ?? "",
  eFakturTanggal: normalizeEfakturDate(v.eFakturTanggal),
  eFakturPath: v.eFakturPath ?? "",
  totalTagihanEfaktur: v.totalTagihanEfaktur === null || v.totalTagihanEfaktur === undefined ? "" : digitsOnly(String(v.totalTagihanEfaktur).split(".")[0] ?? ""),
});

const Required = () => <span className="text-destructive">*</span>;

/** The tax office's number, date, total and file of one faktur pajak: shown, or typed in. */
export function EfakturImportCard({ fakturPajakId, initial, baId }: { fakturPajakId: string; initial: EfakturInitial; baId: string }) {
  const client = useQueryClient();
  const [saved, setSaved] = useState<EfakturForm | null>(null);
  const current = saved ?? asForm(initial);
  const [editing, setEditing] = useState(false);
  const [form, setForm] = useState<EfakturForm>(current);
  const fileInput = useRef<HTMLInputElement>(null);
  const viewing = efakturInViewMode(current, editing);
  const hadData = efakturInViewMode(current, false);

  const keys = useActionKeys();
  const save = useMutation({
    retry: false,
    mutationFn: (values: ReturnType<typeof efakturSaveValues>) => beritaAcaraService.updateFakturPajakEfaktur(fakturPajakId, values, keys.keyFor(values)),
    onSettled: (_r, error) => keys.settle(error ?? undefined),
    onSuccess: (_r, values) => {
      const next: EfakturForm = {
        noFakturPajakDjp: values.noFakturPajakDjp ?? "",
        eFakturTanggal: values.eFakturTanggal,
        eFakturPath: values.eFakturPath ?? "",
        totalTagihanEfaktur: values.totalTagihanEfaktur === undefined ? "" : String(values.totalTagihanEfaktur),
      };
      setSaved(next);
      setForm(next);
      setEditing(false);
      toast.success("Data e-Faktur berhasil disimpan.");
      void refreshAfterWrite(client, [...(baId ? [beritaAcaraKeys.one(baId)] : []), beritaAcaraKeys.fakturPajakTagihan, beritaAcaraKeys.fakturPajakTagihanDetail]);
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal menyimpan e-Faktur.")),
  });

  const submit = (e: React.FormEvent) => {
    e.preventDefault();
    const problem = efakturFormError(form);
    if (problem) {
      toast.error(problem);
      return;
    }
    save.mutate(efakturSaveValues(form));
  };

  const pickFile = async () => {
    try {
      const chosen = await dialog.open({ multiple: false, filters: [{ name: "PDF", extensions: ["pdf"] }, { name: "All", extensions: ["*"] }] });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (path) setForm((f) => ({ ...f, eFakturPath: path }));
    } catch (error) {
      console.error("Dialog open error:", error);
      fileInput.current?.click();
    }
  };

  const total = Number(current.totalTagihanEfaktur);
  const typedTotal = Number(form.totalTagihanEfaktur);

  return (
    <Card data-testid="efaktur-import-card">
      <CardHeader>
        <CardTitle className="text-base">Import e-Faktur (dari Coretax)</CardTitle>
        <CardDescription>
          {viewing
            ? 'Data e-Faktur sudah disimpan. Klik "Ubah data e-Faktur" untuk mengedit nomor, total tagihan, atau file.'
            : "Setelah e-Faktur dibuat di Coretax, isi nomor, tanggal, total tagihan, dan lampirkan file e-Faktur (wajib)."}
        </CardDescription>
      </CardHeader>
      <CardContent>
        {viewing ? (
          <div className="space-y-3 text-sm">
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-2">
              <dt className="text-muted-foreground">No. Faktur Pajak DJP</dt>
              <dd className="font-medium" data-testid="efaktur-view-no">{current.noFakturPajakDjp}</dd>
              <dt className="text-muted-foreground">Tanggal e-Faktur</dt>
              <dd data-testid="efaktur-view-tanggal">{current.eFakturTanggal}</dd>
              <dt className="text-muted-foreground">Total Tagihan e-Faktur</dt>
              <dd data-testid="efaktur-view-total">
                {current.totalTagihanEfaktur !== "" && Number.isFinite(total) ? (
                  <>
                    <div className="font-medium">{formatCurrency(total)}</div>
                    <div className="text-xs text-muted-foreground">Terbilang: {terbilang(Math.round(total))}</div>
                  </>
                ) : (
                  "—"
                )}
              </dd>
              <dt className="text-muted-foreground">File e-Faktur (path)</dt>
              <dd className="break-all">{current.eFakturPath || "—"}</dd>
            </dl>
            <Button
              variant="outline"
              onClick={() => {
                setForm(current);
                setEditing(true);
              }}
            >
              Ubah data e-Faktur
            </Button>
          </div>
        ) : (
          <form className="grid gap-3" onSubmit={submit}>
            {hadData && (
              <div className="flex justify-end">
                <Button type="button" variant="ghost" size="sm" onClick={() => setEditing(false)}>
                  Batal
                </Button>
              </div>
            )}
            <div className="grid gap-1.5">
              <Label htmlFor="efaktur-no">
                No. Faktur Pajak DJP <Required />
              </Label>
              <Input
                id="efaktur-no"
                maxLength={50}
                placeholder="Contoh: 010.000-26.12345678"
                value={form.noFakturPajakDjp}
                onChange={(e) => setForm((f) => ({ ...f, noFakturPajakDjp: e.target.value }))}
              />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="efaktur-total">
                Total Tagihan e-Faktur <Required />
              </Label>
              <Input
                id="efaktur-total"
                inputMode="numeric"
                placeholder="Jumlah dari dokumen e-Faktur (angka bulat)"
                value={form.totalTagihanEfaktur}
                onChange={(e) => setForm((f) => ({ ...f, totalTagihanEfaktur: digitsOnly(e.target.value) }))}
              />
              {typedTotal > 0 && (
                <p className="text-xs text-muted-foreground">
                  {formatCurrency(typedTotal)} · Terbilang: {terbilang(typedTotal)}
                </p>
              )}
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="efaktur-tanggal">
                Tanggal e-Faktur <Required />
              </Label>
              {/* Text, not a date picker: Coretax shows d/m/yyyy, and a pasted date is written yyyy-mm-dd at once. */}
              <Input
                id="efaktur-tanggal"
                placeholder="yyyy-mm-dd atau d/m/yyyy"
                value={normalizeEfakturDate(form.eFakturTanggal)}
                onChange={(e) => setForm((f) => ({ ...f, eFakturTanggal: e.target.value }))}
              />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="efaktur-path">
                File e-Faktur (path) <Required />
              </Label>
              <div className="flex gap-2">
                <Input
                  id="efaktur-path"
                  placeholder="Path file PDF e-Faktur (wajib)"
                  value={form.eFakturPath}
                  onChange={(e) => setForm((f) => ({ ...f, eFakturPath: e.target.value }))}
                />
                <Button type="button" variant="outline" size="icon" aria-label="Pilih file" title="Pilih file" onClick={() => void pickFile()}>
                  <FolderOpenIcon />
                </Button>
                <input
                  ref={fileInput}
                  type="file"
                  accept=".pdf,application/pdf"
                  className="hidden"
                  onChange={(e) => {
                    const name = e.target.files?.[0]?.name;
                    if (name) setForm((f) => ({ ...f, eFakturPath: name }));
                  }}
                />
              </div>
            </div>
            <div>
              <Button type="submit" disabled={save.isPending}>
                {save.isPending && <Loader2Icon className="animate-spin" />}
                Simpan
              </Button>
            </div>
          </form>
        )}
      </CardContent>
    </Card>
  );
}
