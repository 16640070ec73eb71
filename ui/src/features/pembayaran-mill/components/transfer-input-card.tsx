import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { RupiahInput } from "@/components/form/amount-input";
import { BuktiFilePicker } from "@/components/form/bukti-file-picker";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { DateField } from "@/components/ui/date-field";
import { useActionKeys } from "@/lib/action-key";
import { toCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { readAsDataUrl } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import { errorKind } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";
import { millPaymentService } from "../api/mill-payment-service";
import { billingParams, useTagihanMill, useTagihanMillRincian } from "../api/queries";
import { proofFault, TRANSFER_PROOF_TYPES, uploadProof } from "../api/upload-proof";
import type { MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { Confirm } from "./confirm";
import { refreshAfterWrite } from "@/lib/write-refresh";
import { formatCurrency } from "@/lib/format";

const SAVED_KEYS = ["mill-payment-pool", "mill-payment-pool-auto-preview", "mill-payments", "pembayaran-mill-manual", "tagihan-mill", "tagihan-mill-rincian", "laporan-checklist-pembayaran"];

/** A chosen proof file with its preview (images only); a file of another size or type is refused. */
export function useProofFile(types: readonly string[]) {
  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  return {
    file,
    preview,
    choose: (f: File) => {
      const fault = proofFault(f, types);
      if (fault) return toast.error(fault);
      setFile(f);
      setPreview(null);
      if (f.type.startsWith("image/")) void readAsDataUrl(f).then(setPreview, () => setPreview(null));
    },
    clear: () => {
      setFile(null);
      setPreview(null);
    },
  };
}

/** "Input Pembayaran dari Mill": a transfer into the company's pool, with its proof. */
export function TransferInputCard({ filter }: { filter: MillPaymentFilter }) {
  const client = useQueryClient();
  const user = useAuthStore((s) => s.user);
  const params = billingParams(filter, { withDates: false, manualOnly: true });
  const summary = useTagihanMill(params, "manual");
  const detail = useTagihanMillRincian(params, "manual");
  const [tanggal, setTanggal] = useState(() => toCalendarDay(new Date()));
  const [jumlah, setJumlah] = useState(0);
  const [keterangan, setKeterangan] = useState("");
  const proof = useProofFile(TRANSFER_PROOF_TYPES);
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const keys = useActionKeys();

  const sisa = summary.isError ? 0 : (summary.data?.sisa ?? 0);
  const blocked = sisa <= 0 && detail.data?.perluValidasiCeklis === true;

  const save = async () => {
    setConfirming(false);
    if (!useAuthStore.getState().token) {
      toast.error("Silakan login untuk upload bukti transfer");
      return;
    }
    if (!proof.file) return;
    setSaving(true);
    let sent = false;
    try {
      const note = keterangan.trim() === "" ? null : keterangan;
      // Taken before the upload: the same transfer pressed again re-uploads its proof under a new name.
      const key = keys.keyFor({ ptId: filter.ptId, tanggal, jumlah, note, file: proof.file });
      const buktiPath = await uploadProof(proof.file, tanggal, "refused");
      sent = true;
      await millPaymentService.create({ ptId: filter.ptId, millId: null, tanggal, jumlah, keterangan: note, buktiPath }, key);
      keys.settle();
      toast.success("Pembayaran dari mill berhasil dicatat");
      void refreshAfterWrite(client, SAVED_KEYS.map((q) => [q]));
      setJumlah(0);
      setKeterangan("");
      proof.clear();
    } catch (error) {
      console.error("[PEMBAYARAN-MILL] transfer save failed:", error);
      // A failed upload sent nothing: a key kept from a lost answer stays.
      if (sent) keys.settle(error);
      // A lost answer is an unknown outcome, not a failure: the money may be booked.
      toast.error(errorKind(error) === "unanswered" ? getErrorMessage(error) : "Gagal menyimpan pembayaran");
    } finally {
      setSaving(false);
    }
  };

  const submit = () => {
    if (!filter.ptId) return toast.error("Pilih PT terlebih dahulu");
    if (jumlah <= 0) return toast.error("Jumlah harus lebih dari 0");
    if (!proof.file) return toast.error("Bukti transfer wajib diupload (file/foto)");
    if (!user) return toast.error("User tidak ditemukan");
    if (blocked) return toast.error("Sisa tagihan sudah Rp 0 atau lebih. Validasi dulu di tab Status Lunas sebelum menambah pembayaran.");
    if (sisa > 0 && jumlah > sisa) return setConfirming(true);
    void save();
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>Input Pembayaran dari Mill</CardTitle>
        <CardDescription>Uang muka / transfer mill yang belum dipetakan ke BA tertentu.</CardDescription>
      </CardHeader>
      <CardContent className="grid gap-4 md:grid-cols-2">
        <div className="grid gap-2">
          <Label htmlFor="transfer-tanggal">Tanggal</Label>
          <DateField id="transfer-tanggal" value={tanggal} onChange={(v) => v && setTanggal(v)} />
        </div>
        <div className="grid gap-2">
          <Label htmlFor="transfer-jumlah">Jumlah (Rp)</Label>
          <RupiahInput id="transfer-jumlah" value={jumlah} onValue={setJumlah} />
        </div>
        <div className="grid gap-2 md:col-span-2">
          <Label htmlFor="transfer-keterangan">Keterangan</Label>
          <Textarea id="transfer-keterangan" value={keterangan} onChange={(e) => setKeterangan(e.target.value)} rows={2} />
        </div>
        <div className="grid gap-2 md:col-span-2">
          <Label>Bukti Transfer (wajib)</Label>
          <BuktiFilePicker file={proof.file} preview={proof.preview} onFileSelected={proof.choose} onRemove={proof.clear} accept="image/jpeg,image/png" disabled={saving} />
          <p className="text-xs text-muted-foreground">Foto bukti transfer (JPG/PNG, maks 5MB). Bisa paste (Ctrl+V); klik foto untuk perbesar.</p>
        </div>
        {blocked && (
          <p className="text-sm text-amber-700 md:col-span-2">Tidak dapat menambah pembayaran: sisa sudah Rp 0 atau lebih. Validasi dulu di tab Status Lunas.</p>
        )}
        <div className="md:col-span-2">
          <Button onClick={submit} disabled={saving || blocked || !proof.file}>
            {saving ? "Menyimpan..." : "Simpan Pembayaran"}
          </Button>
        </div>
      </CardContent>
      <Confirm
        open={confirming}
        title="Apakah Anda yakin?"
        description={`Total yang diinput (${formatCurrency(jumlah)}) melebihi sisa tagihan belum dibayar (${formatCurrency(sisa)}). Anda tetap dapat menyimpan jika ini disengaja (mis. uang muka).`}
        pending={saving}
        cancelLabel="Tidak"
        confirmLabel="Ya, Simpan"
        onCancel={() => setConfirming(false)}
        onConfirm={() => void save()}
      />
    </Card>
  );
}
