import { useNavigate } from "@tanstack/react-router";
import { useEffect } from "react";
import { useWatch } from "react-hook-form";
import { RupiahInput } from "@/components/form/amount-input";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { OnlineOnlyNotice } from "@/components/ui/composites";
import { DatePicker } from "@/components/ui/date-picker";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { toCalendarDay } from "@/lib/calendar-day";
import { formatCurrency } from "@/lib/format";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { MODAL_SETTINGS, settingValue, useSetting } from "../api/get-settings";
import { isDayBlocked } from "../api/kas-service";
import { isActiveRecord, sisaOf, useKasList, useKategoriAlokasiModalAll, useTutupBukuBlocking } from "../api/queries";
import { useBuktiFile } from "../hooks/use-bukti-file";
import { useKasMutations } from "../hooks/use-kas-mutations";
import { useKasSubmit } from "../hooks/use-kas-submit";
import { covers, transferPreview } from "../lib/balance-rules";
import { submitLabel, transferKasSchema, type TransferKasForm } from "../lib/kas-forms";
import { BuktiField } from "./bukti-field";
import { DestructiveAlert, KasAccessGuard, KasPageHeader, needsPermission, Required } from "./kas-page-parts";

const INFO = {
  title: "Tentang Transfer Antar Kas Internal",
  sections: [
    { label: "Apa ini", body: "Memindahkan modal dari satu kategori ke kategori lain. Total modal tidak berubah — cuma pindah pos." },
    { label: "Cara pakai", body: "Pilih kategori asal & tujuan, isi jumlah, simpan. Saldo kategori asal berkurang, tujuan bertambah." },
    { label: "Tips", body: "Jumlah transfer tidak boleh melebihi sisa modal kategori asal." },
  ],
};

const defaults = (source: string): TransferKasForm => ({
  tanggal: new Date(),
  dariKategoriAlokasiModalId: source,
  keKategoriAlokasiModalId: "",
  jumlah: 0,
  keterangan: "",
});

export function TransferKasPage({ isOnline }: { isOnline: boolean }) {
  const right = RIGHTS.kas.transferAntarKasInternal;
  return (
    <KasAccessGuard permission={right} tag="TransferKasPage" message={needsPermission("Transfer Antar Kas Internal", right)}>
      <TransferKasContent isOnline={isOnline} />
    </KasAccessGuard>
  );
}

function TransferKasContent({ isOnline }: { isOnline: boolean }) {
  const navigate = useNavigate();
  const userId = useAuthStore((s) => s.user?.id);
  const setting = useSetting(MODAL_SETTINGS.defaultKategoriNota);
  const sourceSetting = settingValue(setting.data) ?? "";
  const kas = useKasList();
  const kategori = useKategoriAlokasiModalAll();
  const active = (kategori.data ?? []).filter(isActiveRecord);

  const form = useZodForm(transferKasSchema, { defaultValues: defaults(sourceSetting) });
  const bukti = useBuktiFile(isOnline);
  const submit = useKasSubmit();
  const { transferKasMutation } = useKasMutations({
    onSuccess: () => {
      form.reset(defaults(sourceSetting));
      bukti.clear();
    },
  });
  useEffect(() => {
    if (sourceSetting) form.setValue("dariKategoriAlokasiModalId", sourceSetting);
  }, [sourceSetting, form]);

  const [tanggal, source, target, jumlahRaw] = useWatch({
    control: form.control,
    name: ["tanggal", "dariKategoriAlokasiModalId", "keKategoriAlokasiModalId", "jumlah"],
  });
  const jumlah = jumlahRaw ?? 0;
  const day = tanggal ? toCalendarDay(tanggal) : null;
  const blocked = isDayBlocked(useTutupBukuBlocking(day).data);
  const sourceSisa = sisaOf(kas.data, source);
  const targetSisa = sisaOf(kas.data, target);
  const sourceCategory = active.find((k) => k.id === source);
  const preview = transferPreview({ sourceId: source, targetId: target, jumlah, sourceSisa, targetSisa });
  const saving = transferKasMutation.isPending;
  const configured = sourceSetting !== "";
  const canSubmit =
    configured && !!source && jumlah > 0 && preview.covered && !!target && target !== source && !blocked && !saving && !bukti.uploading && isOnline;

  const onValid = (v: TransferKasForm) => {
    if (!userId) return;
    if (!configured) {
      toast.error("Default kategori untuk alokasi modal belum diatur. Silakan atur di Settings Modal terlebih dahulu.");
      return;
    }
    const dari = sourceSetting || v.dariKategoriAlokasiModalId;
    const sisa = sisaOf(kas.data, dari);
    if (!covers(sisa, v.jumlah) || !active.some((k) => k.id === dari)) {
      toast.error(`Sisa modal kategori asal (${formatCurrency(sisa)}) tidak cukup untuk transfer ${formatCurrency(v.jumlah)}`);
      return;
    }
    const date = toCalendarDay(v.tanggal);
    void submit(bukti, "pembayaran", date, (url) =>
      transferKasMutation.mutateAsync({
        tanggal: date,
        dariKategoriAlokasiModalId: dari,
        keKategoriAlokasiModalId: v.keKategoriAlokasiModalId,
        jumlah: v.jumlah,
        keterangan: v.keterangan,
        bukti: url,
        createdBy: userId,
      }),
    );
  };

  const targets = active.filter((k) => k.id !== source);
  const sisaLabel = (id: string) => {
    const s = sisaOf(kas.data, id);
    return s > 0 ? ` (Sisa: ${formatCurrency(s)})` : "";
  };

  return (
    <div className="space-y-4 p-6 [&>*]:max-w-2xl">
      <KasPageHeader title="Transfer Antar Kas Internal" subtitle="Transfer modal dari satu kategori ke kategori lainnya" info={INFO} />
      <OnlineOnlyNotice isOnline={isOnline} />
      {configured && sourceCategory && (
        <Card className="max-w-2xl" data-testid="source-card">
          <CardHeader>
            <CardTitle>Sisa Modal Kategori Asal</CardTitle>
            <CardDescription>Kategori dari Settings Modal (Otomatis)</CardDescription>
          </CardHeader>
          <CardContent>
            <div className="text-2xl font-bold tabular-nums" data-testid="source-sisa">
              {formatCurrency(sourceSisa)}
            </div>
            <div className="text-sm text-muted-foreground">{sourceCategory.nama}</div>
          </CardContent>
        </Card>
      )}
      {!setting.isLoading && !configured && (
        <DestructiveAlert testId="setting-missing">
          Default kategori untuk alokasi modal belum diatur. Atur &quot;Default Kategori untuk Pembayaran Nota&quot; di menu{" "}
          <strong>Kas &amp; Modal → Settings Modal</strong>. Menu Settings Modal hanya tersedia untuk Owner; jika tidak terlihat, minta Owner
          untuk mengaturnya sekali.
        </DestructiveAlert>
      )}
      {blocked && (
        <DestructiveAlert testId="kas-blocked">
          Tidak dapat melakukan transfer antar kas karena tutup buku hari sebelumnya belum dilakukan. Silakan lakukan tutup buku terlebih
          dahulu di halaman Laporan Harian Pembukuan.
        </DestructiveAlert>
      )}
      {preview.checked && !preview.covered && (
        <DestructiveAlert testId="not-covered">
          {`Jumlah transfer (${formatCurrency(jumlah)}) melebihi sisa modal kategori asal (${formatCurrency(sourceSisa)})`}
        </DestructiveAlert>
      )}
      <Card className="max-w-2xl">
        <CardHeader>
          <CardTitle>Form Transfer Kas</CardTitle>
          <CardDescription>Isi form di bawah untuk melakukan transfer modal antar kategori</CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-4" onSubmit={form.handleSubmit(onValid)}>
            <ControlledField control={form.control} name="tanggal" label={<Required>Tanggal</Required>}>
              {({ value, onChange, id }) => <DatePicker id={id} value={value} onChange={onChange} />}
            </ControlledField>
            <ControlledField
              control={form.control}
              name="dariKategoriAlokasiModalId"
              label={<Required>Dari Kategori</Required>}
              help="Otomatis dari Settings Modal (modal.default_kategori_nota)"
            >
              {({ value, id }) => (
                <Select value={value} disabled>
                  <SelectTrigger id={id} className="w-full" data-testid="source-select">
                    <SelectValue placeholder="Kategori dari Settings Modal" />
                  </SelectTrigger>
                  <SelectContent>
                    {sourceCategory && (
                      <SelectItem value={sourceCategory.id}>{`${sourceCategory.nama} (Sisa: ${formatCurrency(sourceSisa)})`}</SelectItem>
                    )}
                  </SelectContent>
                </Select>
              )}
            </ControlledField>
            <ControlledField control={form.control} name="keKategoriAlokasiModalId" label={<Required>Ke Kategori</Required>}>
              {({ value, onChange }) => (
                <SearchableSelect
                  items={targets}
                  value={value}
                  onSelect={(k) => onChange(k ?? "")}
                  itemKey={(k) => k.id}
                  itemLabel={(k) => `${k.nama}${sisaLabel(k.id)}`}
                  itemSearchValue={(k) => k.nama}
                  placeholder="Pilih kategori tujuan"
                  searchPlaceholder="Cari kategori..."
                  triggerClassName="w-full"
                />
              )}
            </ControlledField>
            <ControlledField control={form.control} name="jumlah" label={<Required>Jumlah (Rp)</Required>}>
              {({ value, onChange, ...field }) => <RupiahInput {...field} value={value ?? 0} onValue={onChange} />}
            </ControlledField>
            {jumlah > 0 && !!source && !!target && (
              <div className="space-y-1 rounded-md border bg-muted/40 p-3 text-sm" data-testid="transfer-preview">
                <div className="flex justify-between gap-4">
                  <span>Sisa Modal Kategori Asal Setelah Transfer:</span>
                  <span className="font-semibold tabular-nums" data-testid="preview-source">
                    {preview.sourceAfter === undefined ? "Menghitung..." : formatCurrency(preview.sourceAfter)}
                  </span>
                </div>
                <div className="flex justify-between gap-4">
                  <span>Sisa Modal Kategori Tujuan Setelah Transfer:</span>
                  <span className="font-semibold tabular-nums" data-testid="preview-target">
                    {preview.targetAfter === undefined ? "Menghitung..." : formatCurrency(preview.targetAfter)}
                  </span>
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
                  Foto Bukti Transaksi <span className="font-normal text-muted-foreground">(Opsional)</span>
                </>
              }
            />
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => void navigate({ to: "/" })}>
                Batal
              </Button>
              <Button type="submit" disabled={!canSubmit} data-testid="kas-submit">
                {submitLabel({ uploading: bukti.uploading, uploadingLabel: "Mengupload foto...", saving, blocked, idle: "Simpan Transfer" })}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
