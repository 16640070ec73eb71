import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { BuktiFilePicker } from "@/components/form/bukti-file-picker";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { DateField } from "@/components/ui/date-field";
import { toCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency, terbilang } from "@/lib/format";
import { useNetworkStatus } from "@/lib/network-status";
import { readAsDataUrl } from "@/lib/paste-image";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { beritaAcaraKeys, beritaAcaraService, type PpnMasaRow } from "@/entities/berita-acara/api";
import { uploadBuktiSetor } from "../api/upload-bukti-setor";
import { digitsOnly, namaMasa } from "../lib/pajak-rules";
import { refreshAfterWrite } from "@/lib/write-refresh";

const OFFLINE = "Catat setoran pajak memerlukan koneksi internet.";
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function CatatSetoranPpnDialog({ row, open, onClose }: { row: PpnMasaRow | null; open: boolean; onClose: () => void }) {
  return (
    <Dialog open={open && row !== null} onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-md">{row && <SetoranForm key={row.masa} row={row} onClose={onClose} />}</DialogContent>
    </Dialog>
  );
}

// Mounted with each opening of the dialog, so its fields start from the row every time.
function SetoranForm({ row, onClose }: { row: PpnMasaRow; onClose: () => void }) {
  const client = useQueryClient();
  const { isOnline } = useNetworkStatus();
  const periode = namaMasa(row.masa, row.bulan);
  const [tanggal, setTanggal] = useState(() => toCalendarDay(new Date()));
  const [jumlah, setJumlah] = useState(() => (num(row.ppnSisa) > 0 ? String(Math.round(num(row.ppnSisa))) : ""));
  const [keterangan, setKeterangan] = useState(`Setoran PPN masa ${periode}`);
  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(null);

  const save = useMutation({
    retry: false,
    mutationFn: async (v: { tanggal: string; jumlah: string; keterangan: string; file: File | null; masa: string }) => {
      // Checked first, so that no proof is left uploaded without its deposit.
      if (!isOnline) throw new Error(OFFLINE);
      let bukti: string | null = null;
      if (v.file && useAuthStore.getState().token) bukti = await uploadBuktiSetor(v.tanggal, v.file);
      return beritaAcaraService.createPembayaranPajak({
        tanggalBayar: v.tanggal,
        masaPajak: `${v.masa}-01`,
        jumlahBayar: Number(v.jumlah),
        keterangan: v.keterangan || null,
        buktiPembayaranUrl: bukti,
      });
    },
    onSuccess: () => {
      toast.success("Setoran PPN tercatat.");
      void refreshAfterWrite(client, [beritaAcaraKeys.laporanPpnMasa]);
      onClose();
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal mencatat setoran PPN.")),
  });

  const submit = () => {
    const amount = digitsOnly(jumlah);
    if (tanggal === "" || amount === "" || !Number.isFinite(Number(amount))) return;
    save.mutate({ tanggal, jumlah: amount, keterangan, file, masa: row.masa });
  };

  const choose = (f: File) => {
    setFile(f);
    setPreview(null);
    if (f.type.startsWith("image/")) void readAsDataUrl(f).then(setPreview, () => setPreview(null));
  };

  return (
    <>
        <DialogHeader>
          <DialogTitle>Catat Setoran PPN</DialogTitle>
          <DialogDescription>
            Masa pajak {periode} — terutang {formatCurrency(num(row.ppnKeluaran))}, sudah disetor {formatCurrency(num(row.ppnDisetor))}.
          </DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <div className="grid gap-1.5">
            <Label htmlFor="setor-tanggal">Tanggal Setor</Label>
            <DateField id="setor-tanggal" value={tanggal} onChange={setTanggal} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="setor-jumlah">Jumlah (Rp)</Label>
            <Input id="setor-jumlah" inputMode="numeric" placeholder="0" value={jumlah} onChange={(e) => setJumlah(digitsOnly(e.target.value))} />
            {jumlah !== "" && <p className="text-xs text-muted-foreground">Terbilang: {terbilang(Number(jumlah) || 0)}</p>}
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="setor-keterangan">Keterangan (opsional)</Label>
            <Input id="setor-keterangan" placeholder="Keterangan" value={keterangan} onChange={(e) => setKeterangan(e.target.value)} />
          </div>
          <div className="grid gap-1.5">
            <Label>Bukti setor (opsional)</Label>
            <BuktiFilePicker
              file={file}
              preview={preview}
              accept="image/*,.pdf"
              onFileSelected={choose}
              onRemove={() => {
                setFile(null);
                setPreview(null);
              }}
            />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Batal
          </Button>
          <Button onClick={submit} disabled={save.isPending}>
            {save.isPending ? "Menyimpan..." : "Simpan"}
          </Button>
        </DialogFooter>
    </>
  );
}
