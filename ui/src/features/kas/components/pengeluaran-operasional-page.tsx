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
import { toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { MODAL_SETTINGS, settingValue, useSetting } from "../api/get-settings";
import { isDayBlocked } from "../api/kas-service";
import { sisaOf, useKasList, useKategoriTransaksiQuery, useTutupBukuBlocking } from "../api/queries";
import { useBuktiFile } from "../hooks/use-bukti-file";
import { useKasMutations } from "../hooks/use-kas-mutations";
import { useKasSubmit } from "../hooks/use-kas-submit";
import { expenseAllowed, expenseBox } from "../lib/balance-rules";
import { FIXED_KATEGORI_PENGELUARAN, pengeluaranSchema, submitLabel, type PengeluaranForm } from "../lib/kas-forms";
import { BuktiField } from "./bukti-field";
import { DestructiveAlert, KasAccessGuard, KasPageHeader, needsPermission, Required } from "./kas-page-parts";

const INFO = {
  title: "Tentang Pengeluaran Operasional",
  sections: [
    { label: "Apa ini", body: "Mencatat pengeluaran operasional harian (ATK, gaji, listrik, dll) yang diambil dari modal operasional." },
    { label: "Cara pakai", body: "Pilih kategori pengeluaran, isi jumlah & keterangan, simpan. Sisa modal operasional otomatis berkurang." },
    { label: "Tips", body: "Sisa modal operasional diambil dari settings, bukan dipilih manual — atur di Settings Modal." },
  ],
};

const NOT_CONFIGURED = "Default kategori operasional belum diatur. Silakan atur di Settings Modal terlebih dahulu.";
const BIAYA_OPERASIONAL = { tipe: "biaya_operasional" } as const;

const defaults = (): PengeluaranForm => ({
  tanggal: new Date(),
  kategori: "",
  kategoriTransaksiId: "",
  metodeBayar: "cash",
  jumlah: 0,
  keterangan: "",
});

const notCovered = (sisa: number, jumlah: number) =>
  `Sisa modal alokasi operasional tidak cukup. Sisa: ${formatCurrency(sisa)}, Dibutuhkan: ${formatCurrency(jumlah)}`;

export function PengeluaranOperasionalPage({ isOnline }: { isOnline: boolean }) {
  const right = RIGHTS.kas.operasional;
  return (
    <KasAccessGuard permission={right} tag="PengeluaranOperasionalPage" message={needsPermission("Pengeluaran Operasional", right)}>
      <PengeluaranContent isOnline={isOnline} />
    </KasAccessGuard>
  );
}

function PengeluaranContent({ isOnline }: { isOnline: boolean }) {
  const navigate = useNavigate();
  const userId = useAuthStore((s) => s.user?.id);
  const setting = useSetting(MODAL_SETTINGS.defaultKategoriOperasional);
  const opId = settingValue(setting.data) ?? "";
  const configured = opId !== "";
  const kas = useKasList();
  const sisa = sisaOf(kas.data, opId);
  const categories = (useKategoriTransaksiQuery(BIAYA_OPERASIONAL).data ?? []).filter((k) => k.tipe === undefined || k.tipe === "biaya_operasional");

  const form = useZodForm(pengeluaranSchema, { defaultValues: defaults() });
  const bukti = useBuktiFile(isOnline);
  const submit = useKasSubmit();
  const { pengeluaranOperasionalMutation } = useKasMutations({
    onSuccess: () => {
      form.reset(defaults());
      bukti.clear();
    },
  });

  const [tanggal, metodeRaw, jumlahRaw, kategori, kategoriTransaksiId] = useWatch({
    control: form.control,
    name: ["tanggal", "metodeBayar", "jumlah", "kategori", "kategoriTransaksiId"],
  });
  const metode = metodeRaw ?? "cash";
  const jumlah = jumlahRaw ?? 0;
  const day = tanggal ? toCalendarDay(tanggal) : null;
  const blocked = isDayBlocked(useTutupBukuBlocking(day).data);
  const box = expenseBox({ metodeBayar: metode, jumlah, configured, sisa });
  const saving = pengeluaranOperasionalMutation.isPending;
  const canSubmit =
    configured &&
    jumlah > 0 &&
    expenseAllowed(metode, sisa, jumlah) &&
    !!(kategori || kategoriTransaksiId) &&
    !!bukti.file &&
    !blocked &&
    !saving &&
    !bukti.uploading &&
    isOnline;

  const onValid = (v: PengeluaranForm) => {
    if (!userId) return;
    if (!bukti.file) {
      toast.error("Foto bukti transaksi wajib di-upload");
      return;
    }
    if (!configured) {
      toast.error(NOT_CONFIGURED);
      return;
    }
    if (!expenseAllowed(v.metodeBayar, sisa, v.jumlah)) {
      toast.error(notCovered(sisa, v.jumlah));
      return;
    }
    const date = toCalendarDay(v.tanggal);
    void submit(bukti, "pengeluaran", date, (url) =>
      pengeluaranOperasionalMutation.mutateAsync({
        tanggal: date,
        kategori: v.kategori,
        kategoriTransaksiId: v.kategoriTransaksiId,
        metodeBayar: v.metodeBayar,
        jumlah: v.jumlah,
        keterangan: v.keterangan,
        bukti: url,
        createdBy: userId,
      }),
    );
  };

  return (
    <div className="space-y-4 p-6 [&>*]:max-w-2xl">
      <KasPageHeader title="Pengeluaran Operasional" subtitle="Catat pengeluaran operasional (ATK, Gaji, Listrik, dll)" info={INFO} />
      <OnlineOnlyNotice isOnline={isOnline} />
      {configured && (
        <Card className="max-w-2xl">
          <CardHeader>
            <CardTitle>Sisa Modal Alokasi Operasional</CardTitle>
            <CardDescription>Kategori dari Settings Modal (Otomatis)</CardDescription>
          </CardHeader>
          <CardContent>
            <div className="text-2xl font-bold tabular-nums" data-testid="op-sisa">
              {formatCurrency(sisa)}
            </div>
          </CardContent>
        </Card>
      )}
      {box.shown && !box.covered && <DestructiveAlert testId="not-covered">{notCovered(sisa, jumlah)}</DestructiveAlert>}
      {blocked && (
        <DestructiveAlert testId="kas-blocked">
          Tidak dapat mencatat pengeluaran karena tutup buku hari sebelumnya belum dilakukan. Silakan lakukan tutup buku terlebih dahulu di
          halaman Laporan Harian Pembukuan.
        </DestructiveAlert>
      )}
      {!setting.isLoading && !configured && <DestructiveAlert testId="setting-missing">{NOT_CONFIGURED}</DestructiveAlert>}
      <Card className="max-w-2xl">
        <CardHeader>
          <CardTitle>Form Pengeluaran Operasional</CardTitle>
          <CardDescription>Isi form di bawah untuk mencatat pengeluaran operasional</CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-4" onSubmit={form.handleSubmit(onValid)}>
            <ControlledField control={form.control} name="tanggal" label={<Required>Tanggal</Required>}>
              {({ value, onChange, id }) => <DatePicker id={id} value={value} onChange={onChange} />}
            </ControlledField>
            <ControlledField control={form.control} name="kategori" label={<Required>Kategori</Required>}>
              {({ value, onChange, id, "aria-invalid": invalid }) =>
                categories.length > 0 ? (
                  <Select
                    value={kategoriTransaksiId ?? ""}
                    onValueChange={(kid) => {
                      form.setValue("kategoriTransaksiId", kid);
                      onChange(categories.find((k) => k.id === kid)?.nama ?? "");
                    }}
                  >
                    <SelectTrigger id={id} aria-invalid={invalid} className="w-full" data-testid="kategori-select">
                      <SelectValue placeholder="Pilih kategori (Gaji, ATK, dll.)" />
                    </SelectTrigger>
                    <SelectContent>
                      {categories.map((k) => (
                        <SelectItem key={k.id} value={k.id}>
                          {k.nama}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                ) : (
                  <Select value={value} onValueChange={onChange}>
                    <SelectTrigger id={id} aria-invalid={invalid} className="w-full" data-testid="kategori-select">
                      <SelectValue placeholder="Pilih kategori" />
                    </SelectTrigger>
                    <SelectContent>
                      {FIXED_KATEGORI_PENGELUARAN.map((n) => (
                        <SelectItem key={n} value={n}>
                          {n}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                )
              }
            </ControlledField>
            <ControlledField
              control={form.control}
              name="metodeBayar"
              label={<Required>Metode Bayar</Required>}
              help={
                metode === "transfer"
                  ? "Transfer hanya dicatat untuk laporan/pajak operasional, tanpa mengurangi modal kas."
                  : "Cash akan mengurangi sisa modal alokasi operasional."
              }
            >
              {({ value, onChange, id }) => (
                <Select value={value} onValueChange={onChange}>
                  <SelectTrigger id={id} className="w-full" data-testid="metode-select">
                    <SelectValue />
                  </SelectTrigger>
                  <SelectContent>
                    <SelectItem value="cash">Cash (potong modal kas)</SelectItem>
                    <SelectItem value="transfer">Transfer (tidak potong modal kas)</SelectItem>
                  </SelectContent>
                </Select>
              )}
            </ControlledField>
            <ControlledField control={form.control} name="jumlah" label={<Required>Jumlah (Rp)</Required>}>
              {({ value, onChange, ...field }) => <RupiahInput {...field} value={value ?? 0} onValue={onChange} />}
            </ControlledField>
            {box.shown && (
              <div className="space-y-1 rounded-md border bg-muted/40 p-3 text-sm" data-testid="expense-box">
                <div className="flex justify-between gap-4">
                  <span>Sisa Modal Setelah Pengeluaran:</span>
                  <span className={cn("font-semibold tabular-nums", box.covered ? "text-green-700" : "text-orange-600")} data-testid="expense-after">
                    {formatCurrency(box.after)}
                  </span>
                </div>
                <div className="flex justify-between gap-4">
                  <span>Sisa Modal Saat Ini:</span>
                  <span className="tabular-nums">{formatCurrency(sisa)}</span>
                </div>
              </div>
            )}
            <ControlledField control={form.control} name="keterangan" label="Keterangan (Opsional)">
              {(field) => <Textarea rows={4} placeholder="Tambahkan keterangan jika diperlukan" maxLength={1000} {...field} />}
            </ControlledField>
            <BuktiField
              bukti={bukti}
              isOnline={isOnline}
              label={
                <>
                  Upload Bukti <span className="text-red-500">*</span> <span className="font-normal text-muted-foreground">(WAJIB)</span>
                </>
              }
              help="Format: JPG, PNG, atau PDF (maks. 5MB) - WAJIB untuk audit"
            />
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => void navigate({ to: "/" })}>
                Batal
              </Button>
              <Button type="submit" disabled={!canSubmit} data-testid="kas-submit">
                {submitLabel({ uploading: bukti.uploading, saving, blocked, idle: "Simpan Pengeluaran" })}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
