import { useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { RupiahInput } from "@/components/form/amount-input";
import { BuktiFilePicker } from "@/components/form/bukti-file-picker";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import { toCalendarDay } from "@/lib/calendar-day";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { createPembayaranMillManual } from "../api/manual-payment";
import { useCompanies, useTagihanMill, useTagihanMillRincian } from "../api/queries";
import { MANUAL_PROOF_TYPES, uploadProof } from "../api/upload-proof";
import { num } from "../lib/figures";
import { BillingTable, PaymentLines } from "./billing-table";
import { Confirm } from "./confirm";
import { useProofFile } from "./transfer-input-card";
import { refreshAfterWrite } from "@/lib/write-refresh";
import { formatCurrency } from "@/lib/format";

const SAVED_KEYS = ["pembayaran-mill-manual", "tagihan-mill", "tagihan-mill-rincian"];

function percentInput(value: number, set: (n: number) => void, id: string, label: string, placeholder: string) {
  return (
    <div className="grid gap-2">
      <Label htmlFor={id}>{label}</Label>
      <Input
        id={id}
        type="number"
        step="0.01"
        placeholder={placeholder}
        defaultValue={value}
        onChange={(e) => {
          const n = Number(e.target.value);
          if (e.target.value !== "" && Number.isFinite(n) && n >= 0 && n <= 100) set(n);
        }}
      />
    </div>
  );
}

/** "Pembayaran Manual": money from a mill for a company, not (yet) tied to a BA. */
export function PembayaranManualPage() {
  const client = useQueryClient();
  const user = useAuthStore((s) => s.user);
  const companies = useCompanies();
  const [ptId, setPtId] = useState("");
  const [ppn, setPpn] = useState(11);
  const [pph, setPph] = useState(0.25);
  const [tanggal, setTanggal] = useState(() => toCalendarDay(new Date()));
  const [jumlah, setJumlah] = useState(0);
  const [keterangan, setKeterangan] = useState("");
  const proof = useProofFile(MANUAL_PROOF_TYPES);
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);

  const params = { ptId, tanggalFrom: null, tanggalTo: null, ppnPercent: ppn, pphPercent: pph, pembayaranManualOnly: true };
  const summary = useTagihanMill(params, "manual");
  const detail = useTagihanMillRincian(params, "manual");
  const mills = detail.data?.rincianPerMill ?? [];
  const L = summary.isError ? 0 : num(summary.data?.sisa);
  const B = summary.data?.totalTagihan ?? detail.data?.grandTotalTagihan ?? 0;
  const M = detail.data?.totalDibayar ?? 0;
  const S = mills.reduce((n, m) => n + (m.items?.length ?? 0), 0);
  const perlu = detail.data?.perluValidasiCeklis === true;
  const blocked = L <= 0 && perlu;

  const save = async () => {
    setConfirming(false);
    if (!useAuthStore.getState().token) return toast.error("Silakan login untuk upload bukti transfer");
    if (!proof.file || !user) return;
    setSaving(true);
    try {
      const buktiFile = await uploadProof(proof.file, tanggal, "allowed");
      await createPembayaranMillManual({
        ptId,
        tanggal,
        jumlah,
        ...(keterangan.trim() ? { keterangan } : {}),
        buktiFile,
        createdBy: user.id,
      });
      toast.success("Pembayaran manual berhasil dicatat");
      void refreshAfterWrite(client, SAVED_KEYS.map((key) => [key]));
      setJumlah(0);
      setKeterangan("");
      proof.clear();
    } catch (error) {
      console.error("[PEMBAYARAN-MANUAL] save failed:", error);
      toast.error("Gagal menyimpan pembayaran");
    } finally {
      setSaving(false);
    }
  };
  const submit = () => {
    if (!ptId) return toast.error("Pilih PT terlebih dahulu");
    if (jumlah <= 0) return toast.error("Jumlah harus lebih dari 0");
    if (!proof.file) return toast.error("Bukti transfer wajib diupload (file/foto)");
    if (!user) return toast.error("User tidak ditemukan");
    if (blocked)
      return toast.error(
        "Sisa tagihan sudah Rp 0 atau lebih. Harap validasi pembayaran terlebih dahulu di menu Ceklis Pembayaran di Laporan → Tagihan Reflas sebelum menambah pembayaran baru.",
      );
    if (L > 0 && jumlah > L) return setConfirming(true);
    void save();
  };

  return (
    <div className="space-y-4 p-6">
      <div>
        <h1 className="text-2xl font-bold tracking-tight">Pembayaran Manual</h1>
        <p className="text-sm text-muted-foreground">Catat uang masuk dari Mill yang tidak/belum dipetakan ke BA. Berdasarkan PT (wajib pilih PT).</p>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Input Pembayaran Manual</CardTitle>
          <CardDescription>Untuk uang muka dari Mill atau pembayaran yang belum dipetakan ke BA tertentu. Pilih PT (wajib).</CardDescription>
        </CardHeader>
        <CardContent className="space-y-4">
          <SearchableSelect
            label="PT (wajib)"
            items={companies.data ?? []}
            value={ptId}
            onSelect={(id) => setPtId(id ?? "")}
            placeholder="Pilih PT..."
            searchPlaceholder="Cari PT..."
            emptyMessage="Tidak ada PT ditemukan."
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          {ptId && (
            <div className="space-y-3 rounded-md border p-3 text-sm" data-testid="manual-summary">
              {summary.isLoading || detail.isLoading ? (
                <p className="text-muted-foreground">Memuat rincian tagihan...</p>
              ) : (
                <>
                  {S === 0 && L <= 0 && <p>Semua tagihan sudah dibayar untuk PT ini.</p>}
                  {S === 0 && L > 0 && (
                    <p>
                      Nominal tagihan di atas berasal dari Berita Acara (BA) yang belum dibayar. Daftar reflas kosong karena tidak ada reflas yang belum dialokasikan
                      pembayaran — untuk bayar tagihan BA, catat pembayaran di bawah atau input per BA di menu Rekonsiliasi.
                    </p>
                  )}
                  <p>
                    {S > 0 && (
                      <>
                        Semua tagihan belum dibayar: <b>{`${S} reflas`}</b>
                        {" | "}
                      </>
                    )}
                    {`Total Tagihan (DPP+PPN-PPH) ${formatCurrency(B)} | Dibayar ${formatCurrency(M)} | Sisa: ${formatCurrency(L)}`}
                  </p>
                  <p className="text-xs text-muted-foreground">Lunas jika total tagihan (DPP+PPN-PPH) terbayar. PT kadang transfer DPP saja atau termasuk pajak.</p>
                  {(perlu || (L <= 0 && S > 0)) && (
                    <div className="space-y-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-amber-900">
                      <p>
                        <b>Perhatian:</b> Sisa tagihan sudah Rp 0, tetapi belum semua reflas divalidasi sebagai &quot;dibayar Mill&quot;. Harap lakukan validasi
                        pembayaran (Ceklis Pembayaran) di menu Tagihan Reflas agar tagihan tidak tetap muncul.
                      </p>
                      <Button asChild size="sm" variant="outline">
                        <Link to={"/laporan/tagihan-mill" as never}>Checklist Pembayaran → Tagihan Reflas</Link>
                      </Button>
                    </div>
                  )}
                  {mills.length > 0 ? (
                    <BillingTable mills={mills} withBa={false} ppnPercent={detail.data?.ppnPercent} pphPercent={detail.data?.pphPercent} height={280} />
                  ) : (
                    <p className="text-muted-foreground">
                      {L > 0
                        ? "Tidak ada reflas yang belum dialokasikan pembayaran. Nominal tagihan di atas berasal dari Berita Acara (BA) yang belum dibayar — catat pembayaran di form bawah atau input per BA di Rekonsiliasi."
                        : "Tidak ada reflas yang belum dialokasikan untuk PT ini."}
                    </p>
                  )}
                  <PaymentLines history={detail.data?.historyPembayaran ?? []} />
                </>
              )}
            </div>
          )}
          <div className="grid gap-4 md:grid-cols-2">
            {percentInput(ppn, setPpn, "manual-ppn", "PPN (%) — custom untuk perhitungan tagihan", "11")}
            {percentInput(pph, setPph, "manual-pph", "PPH (%) — custom untuk perhitungan tagihan", "0.25")}
            <div className="grid gap-2">
              <Label htmlFor="manual-tanggal">Tanggal</Label>
              <DateField id="manual-tanggal" value={tanggal} onChange={(v) => v && setTanggal(v)} />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="manual-jumlah">Jumlah (Rp)</Label>
              <RupiahInput id="manual-jumlah" value={jumlah} onValue={setJumlah} />
            </div>
            <div className="grid gap-2 md:col-span-2">
              <Label htmlFor="manual-keterangan">Keterangan</Label>
              <Textarea id="manual-keterangan" value={keterangan} onChange={(e) => setKeterangan(e.target.value)} rows={2} />
            </div>
            <div className="grid gap-2 md:col-span-2">
              <Label>Bukti Transfer (wajib)</Label>
              <BuktiFilePicker file={proof.file} preview={proof.preview} onFileSelected={proof.choose} onRemove={proof.clear} accept="image/*,application/pdf" disabled={saving} />
              <p className="text-xs text-muted-foreground">
                File gambar atau PDF. Setelah disimpan, bukti tersimpan dan dapat dicek di ringkasan pembayaran per PT (Laporan → Tagihan Reflas).
              </p>
            </div>
          </div>
          {blocked && (
            <p className="text-sm text-amber-700">Tidak dapat menambah pembayaran: sisa sudah Rp 0 atau lebih. Validasi dulu di Ceklis Pembayaran (Laporan → Tagihan Reflas).</p>
          )}
          <Button onClick={submit} disabled={saving || blocked || !proof.file}>
            {saving ? "Menyimpan..." : "Simpan Pembayaran"}
          </Button>
        </CardContent>
      </Card>
      <p className="text-sm text-muted-foreground">
        Untuk melihat ringkasan tagihan vs pembayaran per PT, buka <b>Laporan → Tagihan Reflas</b>.
      </p>
      <Confirm
        open={confirming}
        title="Apakah Anda yakin?"
        description={`Total yang diinput (${formatCurrency(jumlah)}) melebihi total tagihan belum dibayar (${formatCurrency(L)}). Anda tetap dapat menyimpan pembayaran ini ke database jika ini disengaja (mis. uang muka atau pembayaran di muka).`}
        cancelLabel="Tidak"
        confirmLabel="Ya, Simpan"
        pending={saving}
        pendingLabel="Menyimpan..."
        onCancel={() => setConfirming(false)}
        onConfirm={() => void save()}
      />
    </div>
  );
}
