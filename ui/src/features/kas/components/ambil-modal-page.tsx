import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useWatch } from "react-hook-form";
import { RupiahInput } from "@/components/form/amount-input";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { OnlineOnlyNotice } from "@/components/ui/composites";
import { DatePicker } from "@/components/ui/date-picker";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { bankAccountQueries } from "@/entities/bank-account/api";
import { toCalendarDay } from "@/lib/calendar-day";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { isDayBlocked } from "../api/kas-service";
import { isActiveRecord, useTutupBukuBlocking } from "../api/queries";
import { useBuktiFile } from "../hooks/use-bukti-file";
import { useKasMutations } from "../hooks/use-kas-mutations";
import { useKasSubmit } from "../hooks/use-kas-submit";
import { ambilModalSchema, submitLabel, type AmbilModalForm } from "../lib/kas-forms";
import { BuktiField } from "./bukti-field";
import { DestructiveAlert, KasAccessGuard, KasPageHeader, needsPermission, Required } from "./kas-page-parts";

const INFO = {
  title: "Tentang Ambil Modal",
  sections: [
    {
      label: "Apa ini",
      body: "Mencatat modal kerja yang masuk — dari KAS, BANK, atau pihak ke-3 — ke tabel modal, untuk dipakai membayar TBS & operasional.",
    },
    { label: "Cara pakai", body: "Pilih sumber (kas/bank/pihak ke-3), isi jumlah & kategori alokasi, simpan. Saldo modal bertambah sesuai kategori." },
    {
      label: "Tips",
      body: "Kategori dikelola di menu Kategori (tab Alokasi Modal). Kalau buku sudah ditutup pada tanggal itu, input akan diblokir.",
    },
  ],
};

const defaults = (): AmbilModalForm => ({ tanggal: new Date(), bankAccountId: "", jumlah: 0, keterangan: "" });

export function AmbilModalPage({ isOnline }: { isOnline: boolean }) {
  return (
    <KasAccessGuard permission={RIGHTS.kas.ambilModal} tag="AmbilModalPage" message={needsPermission("Ambil Modal", RIGHTS.kas.ambilModal)}>
      <AmbilModalContent isOnline={isOnline} />
    </KasAccessGuard>
  );
}

function AmbilModalContent({ isOnline }: { isOnline: boolean }) {
  const navigate = useNavigate();
  const userId = useAuthStore((s) => s.user?.id);
  const form = useZodForm(ambilModalSchema, { defaultValues: defaults() });
  const bukti = useBuktiFile(isOnline);
  const submit = useKasSubmit();
  const { ambilModalMutation } = useKasMutations({
    onSuccess: () => {
      form.reset(defaults());
      bukti.clear();
    },
  });
  const accounts = useQuery(bankAccountQueries.all());
  const active = (accounts.data ?? []).filter(isActiveRecord);
  const tanggal = useWatch({ control: form.control, name: "tanggal" });
  const day = tanggal ? toCalendarDay(tanggal) : null;
  const blocked = isDayBlocked(useTutupBukuBlocking(day).data);
  const saving = ambilModalMutation.isPending;

  const onValid = (v: AmbilModalForm) => {
    if (!userId) return;
    if (!bukti.file) {
      toast.error("Foto bukti transaksi wajib di-upload");
      return;
    }
    const date = toCalendarDay(v.tanggal);
    void submit(bukti, "modal", date, (url) =>
      ambilModalMutation.mutateAsync({
        tanggal: date,
        jumlah: v.jumlah,
        bankAccountId: v.bankAccountId,
        keterangan: v.keterangan,
        bukti: url,
        createdBy: userId,
      }),
    );
  };

  return (
    <div className="space-y-4 p-6 [&>*]:max-w-2xl">
      <KasPageHeader title="Ambil Modal" subtitle="Catat pengambilan modal dari KAS, BANK dan Pihak ke 3 ke tabel modal" info={INFO} />
      <OnlineOnlyNotice isOnline={isOnline} />
      {blocked && (
        <DestructiveAlert testId="kas-blocked">
          Tidak dapat mengambil modal karena tutup buku hari sebelumnya belum dilakukan. Silakan lakukan tutup buku terlebih dahulu di
          halaman Laporan Harian Pembukuan.
        </DestructiveAlert>
      )}
      <Card className="max-w-2xl">
        <CardHeader>
          <CardTitle>Form Ambil Modal</CardTitle>
          <CardDescription>Isi form di bawah untuk mencatat pengambilan modal</CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-4" onSubmit={form.handleSubmit(onValid)}>
            <ControlledField control={form.control} name="tanggal" label={<Required>Tanggal</Required>}>
              {({ value, onChange, id }) => <DatePicker id={id} value={value} onChange={onChange} />}
            </ControlledField>
            <ControlledField control={form.control} name="bankAccountId" label={<Required>Sumber Modal Hari Ini</Required>}>
              {({ value, onChange, id, "aria-invalid": invalid }) => (
                <Select value={value} onValueChange={onChange}>
                  <SelectTrigger id={id} aria-invalid={invalid} className="w-full" data-testid="bank-select">
                    <SelectValue placeholder="Pilih bank" />
                  </SelectTrigger>
                  <SelectContent>
                    {active.map((a) => (
                      <SelectItem key={a.id} value={a.id}>
                        {`${a.namaBank} - ${a.noRekening}`}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
              )}
            </ControlledField>
            <ControlledField control={form.control} name="jumlah" label={<Required>Jumlah (Rp)</Required>}>
              {({ value, onChange, ...field }) => <RupiahInput {...field} value={value ?? 0} onValue={onChange} />}
            </ControlledField>
            <ControlledField control={form.control} name="keterangan" label="Keterangan (Opsional)">
              {(field) => <Textarea rows={4} placeholder="Tambahkan keterangan jika diperlukan" maxLength={1000} {...field} />}
            </ControlledField>
            <BuktiField
              bukti={bukti}
              isOnline={isOnline}
              label={<Required>Foto Bukti Transaksi</Required>}
              help="Format: JPG, PNG, atau PDF (maks. 5MB) - WAJIB untuk audit"
            />
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => void navigate({ to: "/" })}>
                Batal
              </Button>
              <Button type="submit" disabled={saving || bukti.uploading || blocked || !isOnline} data-testid="kas-submit">
                {submitLabel({ uploading: bukti.uploading, saving, blocked, idle: "Simpan Ambil Modal" })}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
