import { useEffect } from "react";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Skeleton } from "@/components/ui/small";
import { TimeField } from "@/components/ui/date-field";
import { RIGHTS } from "@/lib/rights";
import { MODAL_SETTINGS, useSetting } from "../api/get-settings";
import { isActiveRecord, useKategoriAlokasiModalAll, type KategoriAlokasiModal } from "../api/queries";
import { useSaveSettings } from "../hooks/use-save-settings";
import { emptySettings, filledSettings, settingsModalSchema } from "../lib/settings-form";
import { KasAccessGuard, KasPageHeader } from "./kas-page-parts";

const INFO = {
  title: "Tentang Settings Modal",
  sections: [
    { label: "Apa ini", body: "Konfigurasi pengaturan untuk modal & alokasi modal — mis. kategori default dan sumber sisa modal operasional." },
    { label: "Isi", body: "Nilai pengaturan yang dipakai otomatis oleh menu Ambil Modal, Operasional, dan Transfer." },
    { label: "Tips", body: "Ubah di sini kalau pengeluaran operasional mengambil dari pos modal yang salah." },
  ],
};

export function SettingsModalPage() {
  return (
    <KasAccessGuard
      permission={RIGHTS.kas.settingsModal}
      tag="SettingsModalPage"
      refresh={false}
      message={'Halaman "Settings Modal" hanya dapat diakses oleh Owner.'}
    >
      <SettingsModalContent />
    </KasAccessGuard>
  );
}

function SettingsModalContent() {
  const nota = useSetting(MODAL_SETTINGS.defaultKategoriNota);
  const operasional = useSetting(MODAL_SETTINGS.defaultKategoriOperasional);
  const resetTime = useSetting(MODAL_SETTINGS.resetTime);
  const kategori = useKategoriAlokasiModalAll();
  const active = (kategori.data ?? []).filter(isActiveRecord);
  const loading = nota.isLoading || operasional.isLoading || resetTime.isLoading || kategori.isLoading;

  const form = useZodForm(settingsModalSchema, { defaultValues: emptySettings() });
  const { save, isPending } = useSaveSettings();

  // A failed read counts as a missing setting.
  const stored = {
    nota: nota.isError ? null : nota.data,
    operasional: operasional.isError ? null : operasional.data,
    resetTime: resetTime.isError ? null : resetTime.data,
  };
  const activeIds = active.map((k) => k.id);
  const fillKey = JSON.stringify([stored, activeIds.length]);
  useEffect(() => {
    if (loading) return;
    const filled = filledSettings(stored, activeIds);
    if (filled) form.reset(filled);
    // The fill follows the settings and the number of categories, nothing else.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loading, fillKey]);

  if (loading) {
    return (
      <div className="space-y-4 p-6" data-testid="settings-loading">
        <Skeleton className="h-8 w-64" />
        <Skeleton className="h-4 w-96" />
        <div className="space-y-3 rounded-lg border p-6">
          <Skeleton className="h-6 w-full" />
          <Skeleton className="h-6 w-2/3" />
        </div>
      </div>
    );
  }

  return (
    <div className="space-y-4 p-6 [&>*]:max-w-2xl">
      <KasPageHeader title="Settings Modal" subtitle="Konfigurasi pengaturan untuk modal dan alokasi modal" info={INFO} infoAlign="start" />
      <Card className="max-w-2xl">
        <CardHeader>
          <CardTitle>Pengaturan Modal</CardTitle>
          <CardDescription>
            Atur default kategori untuk pembayaran nota dan pengeluaran operasional. Tutup buku berjalan otomatis sesuai jam yang dikonfigurasi.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-5" onSubmit={form.handleSubmit((v) => void save(v))}>
            <ControlledField
              control={form.control}
              name="defaultKategoriNota"
              label="Default Kategori untuk Pembayaran Nota"
              help="Kategori alokasi modal yang digunakan secara default untuk tracking pembayaran nota (CASH only)"
            >
              {({ value, onChange, id, "aria-invalid": invalid }) => (
                <KategoriChoice id={id} value={value} onChange={onChange} invalid={invalid} options={active} loading={kategori.isLoading} />
              )}
            </ControlledField>
            <ControlledField
              control={form.control}
              name="defaultKategoriOperasional"
              label="Default Kategori untuk Pengeluaran Operasional"
              help="Kategori alokasi modal yang digunakan secara default untuk tracking pengeluaran operasional"
            >
              {({ value, onChange, id, "aria-invalid": invalid }) => (
                <KategoriChoice id={id} value={value} onChange={onChange} invalid={invalid} options={active} loading={kategori.isLoading} />
              )}
            </ControlledField>
            <ControlledField
              control={form.control}
              name="resetTime"
              label="Jam Tutup Buku Otomatis"
              help="Sistem akan otomatis melakukan tutup buku untuk hari sebelumnya pada jam ini setiap hari (format: HH:mm, contoh: 10:00)"
            >
              {(field) => <TimeField className="w-40" {...field} />}
            </ControlledField>
            <Alert>
              <AlertTitle>Catatan Penting:</AlertTitle>
              <AlertDescription>
                <ul className="list-disc pl-4">
                  <li>Default kategori akan digunakan untuk tracking otomatis saat pembayaran nota atau pengeluaran operasional</li>
                  <li>Tutup buku berjalan otomatis setiap hari sesuai jam yang dikonfigurasi di atas</li>
                  <li>Pastikan kategori yang dipilih sudah aktif dan memiliki kas tujuan yang sesuai</li>
                </ul>
              </AlertDescription>
            </Alert>
            <div className="flex justify-end">
              <Button type="submit" disabled={isPending} data-testid="settings-submit">
                {isPending ? "Menyimpan..." : "Simpan"}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}

function KategoriChoice({
  id,
  value,
  onChange,
  invalid,
  options,
  loading,
}: {
  id: string;
  value: string;
  onChange: (v: string) => void;
  invalid: boolean;
  options: KategoriAlokasiModal[];
  loading: boolean;
}) {
  return (
    <Select value={value} onValueChange={onChange} disabled={loading}>
      <SelectTrigger id={id} aria-invalid={invalid} className="w-full">
        <SelectValue placeholder="Pilih kategori alokasi modal" />
      </SelectTrigger>
      <SelectContent>
        {options.length === 0 ? (
          <div className="px-2 py-1.5 text-sm text-muted-foreground">
            {loading ? "Loading..." : "Tidak ada kategori tersedia. Silakan buat kategori terlebih dahulu."}
          </div>
        ) : (
          options.map((k) => (
            <SelectItem key={k.id} value={k.id}>
              {`${k.kode ?? ""} - ${k.nama}`}
            </SelectItem>
          ))
        )}
      </SelectContent>
    </Select>
  );
}
