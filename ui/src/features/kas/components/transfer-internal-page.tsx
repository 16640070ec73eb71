import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useRef, useState } from "react";
import { useWatch } from "react-hook-form";
import { RupiahInput } from "@/components/form/amount-input";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { OnlineOnlyNotice } from "@/components/ui/composites";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { RadioGroup, RadioGroupItem } from "@/components/ui/small";
import { Textarea } from "@/components/ui/textarea";
import { bankAccountQueries } from "@/entities/bank-account/api";
import { supplierQueries } from "@/entities/supplier/api";
import { toCalendarDay } from "@/lib/calendar-day";
import { RIGHTS } from "@/lib/rights";
import { isDayBlocked } from "../api/kas-service";
import { isActiveRecord, useTutupBukuBlocking } from "../api/queries";
import { linkedSupplierAccounts } from "../api/supplier-accounts";
import { useBuktiFile } from "../hooks/use-bukti-file";
import { useKasMutations } from "../hooks/use-kas-mutations";
import { useKasSubmit } from "../hooks/use-kas-submit";
import { submitLabel, transferInternalSchema, type TransferInternalForm } from "../lib/kas-forms";
import {
  accountLine,
  activeAccounts,
  namaRekeningOf,
  soleActiveAccount,
  supplierWithAccounts,
  type RelasiAccount,
  type RelasiSupplier,
} from "../lib/supplier-accounts";
import { BuktiField } from "./bukti-field";
import { DestructiveAlert, KasAccessGuard, KasPageHeader, needsPermission, Required } from "./kas-page-parts";

const INFO = {
  title: "Tentang Transfer Keluar Non TBS",
  sections: [
    {
      label: "Apa ini",
      body: "Mencatat dana yang masuk ke KAS CV. ORVI VARLO untuk keperluan di luar pembelian TBS (tukar uang, Brilink, dll).",
    },
    { label: "Cara pakai", body: "Isi sumber & jumlah dana, simpan. Tercatat terpisah dari arus pembelian TBS." },
    { label: "Tips", body: "Gunakan menu ini hanya untuk transaksi non-TBS supaya rekap pembelian TBS tetap bersih." },
  ],
};

const defaults = (): TransferInternalForm => ({
  companyBankAccountId: "",
  tanggal: new Date(),
  jumlah: 0,
  namaRelasi: "",
  namaRekening: "",
  keterangan: "",
});

type Mode = "supplier" | "manual";

export function TransferInternalPage({ isOnline }: { isOnline: boolean }) {
  const right = RIGHTS.kas.transferKeluarNonTbs;
  return (
    <KasAccessGuard permission={right} tag="TransferInternalPage" message={needsPermission("Transfer Keluar Non TBS", right)}>
      <TransferInternalContent isOnline={isOnline} />
    </KasAccessGuard>
  );
}

function TransferInternalContent({ isOnline }: { isOnline: boolean }) {
  const navigate = useNavigate();
  const form = useZodForm(transferInternalSchema, { defaultValues: defaults() });
  const bukti = useBuktiFile(isOnline);
  const submit = useKasSubmit();
  const suppliers = useQuery(supplierQueries.active(1000));
  const banks = useQuery(bankAccountQueries.all());
  const companyAccounts = (banks.data ?? []).filter(isActiveRecord);

  const [mode, setMode] = useState<Mode>("supplier");
  const [supplier, setSupplier] = useState<RelasiSupplier | null>(null);
  const [accounts, setAccounts] = useState<RelasiAccount[]>([]);
  const [accountId, setAccountId] = useState("");
  const [search, setSearch] = useState("");
  const [titip, setTitip] = useState(false);
  const choosing = useRef<string | null>(null);

  const clearSupplier = () => {
    choosing.current = null;
    setSupplier(null);
    setAccounts([]);
    setAccountId("");
    setSearch("");
  };
  const { transferInternalMutation } = useKasMutations({
    onSuccess: () => {
      form.reset(defaults());
      clearSupplier();
      setTitip(false);
      bukti.clear();
    },
  });

  const [tanggal, jumlahRaw, companyId] = useWatch({ control: form.control, name: ["tanggal", "jumlah", "companyBankAccountId"] });
  const jumlah = jumlahRaw ?? 0;
  const day = tanggal ? toCalendarDay(tanggal) : null;
  const blocked = isDayBlocked(useTutupBukuBlocking(day).data);
  const saving = transferInternalMutation.isPending;

  const pickAccount = (a: RelasiAccount | undefined) => {
    setAccountId(a?.id ?? "");
    form.setValue("namaRekening", a ? namaRekeningOf(a) : "");
  };

  const chooseSupplier = async (s: RelasiSupplier) => {
    choosing.current = s.id;
    const shaped = supplierWithAccounts(s);
    let list = shaped.accounts;
    setSupplier(shaped.supplier);
    setAccounts(list);
    form.setValue("namaRelasi", s.nama);
    pickAccount(undefined);
    if (list.length === 0) {
      const fetched = await linkedSupplierAccounts(s.id);
      if (choosing.current !== s.id) return; // another supplier was chosen meanwhile
      if (fetched.length > 0) {
        list = fetched;
        setAccounts(list);
      }
    }
    pickAccount(soleActiveAccount(list));
  };

  const switchMode = (m: Mode) => {
    setMode(m);
    if (m === "manual") {
      clearSupplier();
      pickAccount(undefined);
    }
  };

  const onValid = (v: TransferInternalForm) => {
    const date = toCalendarDay(v.tanggal);
    const titipDanaSupplierId = titip && mode === "supplier" && supplier ? supplier.id : null;
    void submit(bukti, "pengeluaran", date, (url) =>
      transferInternalMutation.mutateAsync({
        tanggal: date,
        jumlah: v.jumlah,
        namaRelasi: v.namaRelasi,
        namaRekening: v.namaRekening,
        companyBankAccountId: v.companyBankAccountId,
        keterangan: v.keterangan,
        bukti: url,
        titipDanaSupplierId,
      }),
    );
  };

  const shownSuppliers = ((suppliers.data ?? []) as RelasiSupplier[]).filter((s) => s.nama.toLowerCase().includes(search.toLowerCase()));
  const company = companyAccounts.find((a) => a.id === companyId);
  const activeSupplierAccounts = activeAccounts(accounts);
  const rekeningAuto = mode === "supplier" && accountId !== "";

  return (
    <div className="space-y-4 p-6 [&>*]:max-w-2xl">
      <KasPageHeader
        title="Transfer Keluar Non TBS"
        subtitle="Dana masuk ke KAS CV. ORVI VARLO untuk hal lain (tukar uang, Brilink, dll)"
        info={INFO}
      />
      <OnlineOnlyNotice isOnline={isOnline} />
      {blocked && (
        <DestructiveAlert testId="kas-blocked">
          Tidak dapat melakukan transfer karena tutup buku hari sebelumnya belum dilakukan. Silakan lakukan tutup buku terlebih dahulu di
          halaman Laporan Harian Pembukuan.
        </DestructiveAlert>
      )}
      <Card className="max-w-2xl">
        <CardHeader>
          <CardTitle>Form Transfer Keluar Non TBS</CardTitle>
          <CardDescription>
            Catat dana yang masuk ke KAS CV. ORVI VARLO di luar alokasi modal (mis. pelanggan/perorangan tukar uang, transfer–cash seperti
            Brilink)
          </CardDescription>
        </CardHeader>
        <CardContent>
          <form className="grid gap-4" onSubmit={form.handleSubmit(onValid)}>
            <ControlledField control={form.control} name="companyBankAccountId" label={<Required>Rekening CV</Required>}>
              {({ value, onChange }) =>
                companyAccounts.length === 0 && !banks.isLoading ? (
                  <DestructiveAlert>
                    Tidak ada rekening bank CV. ORVI VARLO yang aktif. Silakan tambahkan rekening bank di halaman Master Data Bank Account.
                  </DestructiveAlert>
                ) : (
                  <>
                    <SearchableSelect
                      items={companyAccounts}
                      value={value}
                      onSelect={(k) => onChange(k ?? "")}
                      itemKey={(a) => a.id}
                      itemLabel={(a) => `${a.namaBank} - ${a.noRekening} (${a.atasNama})`}
                      itemSearchValue={(a) => `${a.namaBank} ${a.noRekening} ${a.atasNama}`}
                      placeholder="Pilih rekening CV"
                      searchPlaceholder="Cari rekening..."
                      triggerClassName="w-full"
                    />
                    {company && <p className="text-xs text-muted-foreground">{`Transfer dari: ${company.namaBank} - ${company.noRekening}`}</p>}
                  </>
                )
              }
            </ControlledField>
            <ControlledField control={form.control} name="tanggal" label={<Required>Tanggal</Required>}>
              {({ value, onChange, id }) => <DatePicker id={id} value={value} onChange={onChange} />}
            </ControlledField>
            <ControlledField control={form.control} name="jumlah" label={<Required>Jumlah (Rp)</Required>}>
              {({ value, onChange, ...field }) => <RupiahInput {...field} value={value ?? 0} onValue={onChange} />}
            </ControlledField>
            <div className="grid gap-2">
              <Label>Mode Input</Label>
              <RadioGroup value={mode} onValueChange={(m) => switchMode(m as Mode)} className="flex gap-6">
                <label className="flex items-center gap-2 text-sm">
                  <RadioGroupItem value="supplier" /> Pilih dari Supplier
                </label>
                <label className="flex items-center gap-2 text-sm">
                  <RadioGroupItem value="manual" /> Input Manual
                </label>
              </RadioGroup>
            </div>
            {mode === "supplier" && (
              <div className="grid gap-2">
                <Label htmlFor="cari-relasi">Pilih Relasi</Label>
                <Input id="cari-relasi" placeholder="Cari relasi..." value={search} onChange={(e) => setSearch(e.target.value)} />
                <div className="max-h-48 overflow-y-auto rounded-md border p-2" data-testid="supplier-list">
                  {shownSuppliers.length === 0 ? (
                    <p className="text-sm text-muted-foreground">Tidak ada supplier ditemukan</p>
                  ) : (
                    <RadioGroup
                      value={supplier?.id ?? ""}
                      onValueChange={(id) => {
                        const s = shownSuppliers.find((x) => x.id === id);
                        if (s) void chooseSupplier(s);
                      }}
                      className="gap-2"
                    >
                      {shownSuppliers.map((s) => (
                        <label key={s.id} className="flex items-center gap-2 text-sm">
                          <RadioGroupItem value={s.id} /> {s.nama}
                        </label>
                      ))}
                    </RadioGroup>
                  )}
                </div>
              </div>
            )}
            {mode === "supplier" && supplier && accounts.length > 0 && (
              <div className="grid gap-2">
                <Label>
                  Pilih Rekening Bank Supplier <span className="font-normal text-muted-foreground">(Opsional)</span>
                </Label>
                <RadioGroup
                  value={accountId}
                  onValueChange={(id) => pickAccount(activeSupplierAccounts.find((a) => a.id === id))}
                  className="gap-2"
                  data-testid="supplier-accounts"
                >
                  {activeSupplierAccounts.map((a) => (
                    <label key={a.id} className="flex items-center gap-2 text-sm">
                      <RadioGroupItem value={a.id} /> {accountLine(a)}
                    </label>
                  ))}
                </RadioGroup>
                <p className="text-xs text-muted-foreground">Info rekening akan otomatis terisi di field &quot;Nama Rekening&quot; setelah dipilih</p>
              </div>
            )}
            {mode === "supplier" && supplier && accounts.length === 0 && (
              <DestructiveAlert>
                Supplier ini belum memiliki rekening bank. Anda bisa isi data rekening secara manual di bawah jika diperlukan.
              </DestructiveAlert>
            )}
            {mode === "supplier" && supplier && (
              <label className="flex items-start gap-2 rounded-md border p-3 text-sm">
                <Checkbox checked={titip} onCheckedChange={(c) => setTitip(c === true)} aria-label="Catat sebagai titipan dana (pinjam modal)" />
                <span>
                  <span className="font-medium">Catat sebagai titipan dana (pinjam modal)</span>
                  <span className="block text-xs text-muted-foreground">
                    Otomatis tercatat sebagai piutang supplier di menu Utang Piutang. Dilunasi lewat potongan nota (bisa dicicil di beberapa nota)
                    — tidak mengubah hitungan modal.
                  </span>
                </span>
              </label>
            )}
            <ControlledField
              control={form.control}
              name="namaRelasi"
              label={
                <>
                  Nama Relasi {mode === "manual" && <span className="font-normal text-muted-foreground">(Opsional)</span>}
                </>
              }
            >
              {(field) => (
                <Input placeholder="Contoh: Nama orang/perusahaan" maxLength={200} disabled={mode === "supplier" && !supplier} {...field} />
              )}
            </ControlledField>
            <ControlledField
              control={form.control}
              name="namaRekening"
              label={
                <>
                  Nama Rekening{" "}
                  <span className="font-normal text-muted-foreground">{rekeningAuto ? "(Otomatis dari rekening bank)" : "(Opsional)"}</span>
                </>
              }
              help={rekeningAuto ? undefined : "Isi format: Atas Nama - Nama Bank - Nomor Rekening (contoh: Budi Santoso - BRI - 1234567890)"}
            >
              {(field) => (
                <Input
                  maxLength={300}
                  disabled={rekeningAuto}
                  placeholder={rekeningAuto ? "Pilih rekening bank terlebih dahulu" : "Contoh: Atas Nama - Nama Bank - Nomor Rekening"}
                  {...field}
                />
              )}
            </ControlledField>
            <ControlledField control={form.control} name="keterangan" label="Keterangan (Opsional)">
              {(field) => <Textarea rows={3} placeholder="Contoh: Tukar saldo, Brilink, dll" maxLength={1000} {...field} />}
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
              <Button type="submit" disabled={saving || bukti.uploading || !(jumlah > 0) || blocked || !isOnline} data-testid="kas-submit">
                {submitLabel({
                  uploading: bukti.uploading,
                  uploadingLabel: "Mengupload foto...",
                  saving,
                  blocked,
                  idle: "Simpan Transfer Keluar Non TBS",
                })}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
