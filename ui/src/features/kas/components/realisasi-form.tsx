import { InfoIcon } from "lucide-react";
import { useState } from "react";
import type * as React from "react";
import { RupiahInput } from "@/components/form/amount-input";
import { Alert, AlertDescription } from "@/components/ui/alert";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { cn } from "@/lib/utils";
import { MODAL_SETTINGS, settingValue, useSetting } from "../api/get-settings";
import { isDayBlocked } from "../api/kas-service";
import { isActiveRecord, sisaOf, useKasList, useKategoriAlokasiModalAll, useTutupBukuBlocking } from "../api/queries";
import { useKasMutations } from "../hooks/use-kas-mutations";
import { formatLaporanAmount } from "../lib/laporan-harian";
import { isDesignated, realisasiCategories, realisasiErrors, selisihText, sisaTexts, type RealisasiErrors } from "../lib/realisasi-rules";
import { Required } from "./kas-page-parts";

const BLOCKED_TIP = "Tutup buku hari aktif sebelumnya harus selesai dulu sebelum bisa mencatat realisasi untuk tanggal ini.";

/** The realisation of one category for the report's day. */
export function RealisasiForm({ defaultTanggal, onSuccess }: { defaultTanggal: string; onSuccess?: () => void }) {
  const nota = settingValue(useSetting(MODAL_SETTINGS.defaultKategoriNota).data) || null;
  const operasional = settingValue(useSetting(MODAL_SETTINGS.defaultKategoriOperasional).data) || null;
  const settings = { nota, operasional };
  const all = useKategoriAlokasiModalAll().data ?? [];
  const categories = realisasiCategories(all.filter(isActiveRecord), settings);
  const kas = useKasList();
  const blocked = isDayBlocked(useTutupBukuBlocking(defaultTanggal || null).data);

  // The category the user picked; until then the nota category (once the settings are read).
  const [picked, setPicked] = useState<string | null>(null);
  const kategoriId = picked ?? nota ?? "";
  const [modalNyata, setModalNyata] = useState(0);
  const [uangTerpakai, setUangTerpakai] = useState(0);
  const [keterangan, setKeterangan] = useState("");
  const [errors, setErrors] = useState<RealisasiErrors>({});
  const [confirming, setConfirming] = useState(false);

  const designated = isDesignated(kategoriId, settings);
  const sistem = sisaOf(kas.data, kategoriId);
  const amount = designated ? modalNyata : uangTerpakai;
  const { tambahRealisasiMutation: save } = useKasMutations({
    onSuccess: () => {
      setModalNyata(0);
      setUangTerpakai(0);
      setKeterangan("");
      setPicked(kategoriId || null);
      onSuccess?.();
    },
  });
  const saving = save.isPending;

  const chooseKategori = (id: string) => {
    setPicked(id);
    setModalNyata(0);
    setUangTerpakai(0);
    setErrors({});
  };
  const setAmount = (n: number) => {
    if (designated) {
      setModalNyata(n);
      setUangTerpakai(0);
    } else {
      setUangTerpakai(n);
      setModalNyata(0);
    }
  };
  const onSubmit = (e: React.FormEvent) => {
    e.preventDefault();
    if (blocked) return;
    const found = realisasiErrors({ tanggal: defaultTanggal, kategoriId, modalNyata, uangTerpakai }, designated, sistem);
    setErrors(found);
    if (Object.keys(found).length === 0) setConfirming(true);
  };
  const send = () => {
    void save
      .mutateAsync({
        tanggal: defaultTanggal,
        kategoriAlokasiModalId: kategoriId,
        ...(designated ? { modalNyata: Math.round(modalNyata) } : { uangTerpakai: Math.round(uangTerpakai) }),
        ignoreKoreksi: false,
        keterangan: keterangan === "" ? null : keterangan,
      })
      .catch(() => undefined)
      .finally(() => setConfirming(false));
  };

  const selisih = selisihText(modalNyata, sistem);
  const sisa = sisaTexts(uangTerpakai, sistem);
  const submitButton = (
    <Button type="submit" disabled={saving || !kategoriId || blocked} data-testid="realisasi-submit">
      {saving ? "Menyimpan..." : "Simpan Realisasi"}
    </Button>
  );

  return (
    <div className="space-y-3 print:hidden" data-testid="realisasi-form">
      <Alert className="border-blue-200 bg-blue-50 text-blue-900">
        <InfoIcon />
        <AlertDescription className="text-blue-900">
          <span>
            <strong>Cara isi realisasi.</strong> Isi modal nyata kas utama, yaitu sisa uang fisik yang ada di kas utama. Sistem menghitung selisihnya
            sendiri. Form ini hanya bisa dipakai saat online.
          </span>
        </AlertDescription>
      </Alert>
      <Card>
        <CardHeader>
          <CardTitle>Tambah Realisasi</CardTitle>
          <CardDescription>
            Pilih kategori alokasi modal lalu isi nilai sesuai jenis kategori. Tanggal realisasi = tanggal laporan yang dipilih di atas.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-4" onSubmit={onSubmit} noValidate>
            <div className="grid gap-2">
              <Label htmlFor="realisasi-kategori">
                <Required>Kategori Alokasi Modal</Required>
              </Label>
              <Select value={kategoriId} onValueChange={chooseKategori} disabled={blocked}>
                <SelectTrigger id="realisasi-kategori" className="w-full" aria-invalid={!!errors.kategori} data-testid="realisasi-kategori">
                  <SelectValue placeholder="Pilih kategori" />
                </SelectTrigger>
                <SelectContent>
                  {categories.map((k) => (
                    <SelectItem key={k.id} value={k.id}>
                      {k.nama}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
              {errors.kategori && <p className="text-sm text-destructive">{errors.kategori}</p>}
            </div>
            {designated && (
              <div className="rounded-md border bg-muted/40 p-3 text-sm" data-testid="realisasi-kind">
                Realisasi untuk kategori ini mencakup modal yang dipakai untuk:{" "}
                <strong>{kategoriId === nota ? "Pembayaran Nota" : "Pengeluaran Operasional"}</strong>
              </div>
            )}
            <div className="flex justify-between gap-4 rounded-md border p-3 text-sm">
              <span>Modal di Sistem (Otomatis):</span>
              <span className="font-semibold tabular-nums" data-testid="realisasi-sistem">{`Rp ${formatLaporanAmount(sistem)}`}</span>
            </div>
            <div className="grid gap-2">
              <Label htmlFor="realisasi-amount">
                <Required>{designated ? "Modal Nyata (Sisa Uang Fisik)" : "Uang Terpakai"}</Required>
              </Label>
              <RupiahInput
                id="realisasi-amount"
                name="realisasi-amount"
                value={amount}
                onValue={setAmount}
                disabled={blocked}
                aria-invalid={!!errors.amount}
              />
              {errors.amount && (
                <p className="text-sm text-destructive" data-testid="realisasi-amount-error">
                  {errors.amount}
                </p>
              )}
              {amount > 0 && (
                <p className="text-xs text-muted-foreground">
                  {designated ? (
                    <>
                      Contoh: Modal sistem 160.188.000, uang fisik nyata 150.000.000<span> =&gt; </span>
                      <span>selisih -10.188.000.</span>
                    </>
                  ) : (
                    <>
                      Contoh: Modal sistem 115.254.000, uang terpakai 20.000.000<span> =&gt; </span>
                      <span>sisa 95.254.000 (akan di-return ke kas utama saat tutup buku).</span>
                    </>
                  )}
                </p>
              )}
            </div>
            {designated ? (
              <div className="flex justify-between gap-4 rounded-md border bg-muted/40 p-3 text-sm">
                <span>Selisih (Otomatis):</span>
                <span
                  className={cn("font-semibold tabular-nums", selisih.sign < 0 && "text-orange-600", selisih.sign > 0 && "text-green-700")}
                  data-testid="realisasi-selisih"
                >
                  {selisih.text}
                </span>
              </div>
            ) : (
              <div className="space-y-1 rounded-md border bg-muted/40 p-3 text-sm">
                <div className="flex justify-between gap-4">
                  <span>Sisa Setelah Realisasi:</span>
                  <span className="font-semibold tabular-nums" data-testid="realisasi-sisa">
                    {sisa.sisa}
                  </span>
                </div>
                <p className="text-xs text-muted-foreground" data-testid="realisasi-selisih-otomatis">
                  {sisa.selisih}
                </p>
              </div>
            )}
            <div className="grid gap-2">
              <Label htmlFor="realisasi-keterangan">Keterangan (Opsional)</Label>
              <Textarea
                id="realisasi-keterangan"
                rows={2}
                maxLength={1000}
                placeholder="Keterangan realisasi"
                value={keterangan}
                disabled={blocked}
                onChange={(e) => setKeterangan(e.target.value)}
              />
            </div>
            <div className="flex justify-end">
              {blocked ? (
                <Tooltip>
                  <TooltipTrigger asChild>
                    <span tabIndex={0} data-testid="realisasi-blocked">
                      {submitButton}
                    </span>
                  </TooltipTrigger>
                  <TooltipContent>{BLOCKED_TIP}</TooltipContent>
                </Tooltip>
              ) : (
                submitButton
              )}
            </div>
          </form>
        </CardContent>
      </Card>
      <AlertDialog open={confirming} onOpenChange={(o) => !o && !saving && setConfirming(false)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Tutup Buku Hari Ini untuk Koreksi?</AlertDialogTitle>
            <AlertDialogDescription asChild>
              <div className="space-y-2">
                <p>
                  Realisasi harus dilakukan setelah <strong>semua transaksi hari ini selesai</strong> (tutup buku).
                </p>
                <p>Jika masih ada transaksi setelah realisasi, sistem akan menolak.</p>
              </div>
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={saving}>Batal</AlertDialogCancel>
            <Button disabled={saving || blocked} onClick={send} data-testid="realisasi-confirm">
              {saving ? "Menyimpan..." : "Ya, Lanjutkan Realisasi"}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
