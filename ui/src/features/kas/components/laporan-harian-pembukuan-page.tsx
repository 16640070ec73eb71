import { CheckCircle2Icon, DownloadIcon } from "lucide-react";
import { useState } from "react";
import { PhotoViewer } from "@/components/photo-viewer";
import { ProtectedImage } from "@/components/protected-image";
import { reportApprovalService, type ReportApproval } from "@/components/report-approval/report-approval-service";
import { LaporanApprovalControl } from "@/components/report-approval/laporan-approval-control";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { DatePicker } from "@/components/ui/date-picker";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { fromCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { saveExportedFile } from "@/lib/export";
import { formatDate } from "@/lib/format";
import { toast } from "@/lib/toast";
import { MODAL_SETTINGS, settingValue, useSetting } from "../api/get-settings";
import { useLaporanHarianPembukuan, useTutupBukuStatus } from "../api/queries";
import { useUpdateSetting } from "../api/update-setting";
import { laporanFigures } from "../lib/laporan-harian";
import { buildMemoPdf, memoFileName } from "../lib/memo-pdf";
import { KasPageHeader } from "./kas-page-parts";
import { LaporanHarianCards } from "./laporan-harian-cards";
import { RealisasiForm } from "./realisasi-form";

const INFO = {
  title: "Tentang Laporan Harian Pembukuan",
  sections: [
    { label: "Apa ini", body: "Rekap pembukuan kas harian: modal masuk, pengeluaran, dan sisa per tanggal. Untuk cek posisi kas di hari tertentu." },
    { label: "Isi", body: "Ringkasan transaksi kas pada tanggal terpilih. Ganti tanggal untuk melihat hari lain." },
    { label: "Tips", body: "Realisasi harian dicatat lewat form di halaman ini; hasilnya masuk ke rekap." },
  ],
};

export const DEBITUR_SETTING = "laporan_harian.debitur";
// No names are built in: the memo prints "-" until the owner saves some.
const DEFAULT_DEBITUR = "";
const DEBITUR_PLACEHOLDER = "Nama debitur, pisahkan dengan koma";

const resetTimeOf = (answer: unknown) => settingValue(answer)?.slice(0, 5) || "10:00";

/** The debtor names: the stored text followed while it changes, edited here, saved on "Simpan". */
function useDebitur() {
  const stored = settingValue(useSetting(DEBITUR_SETTING).data) ?? "";
  const initial = stored.trim() !== "" ? stored : DEFAULT_DEBITUR;
  const [seen, setSeen] = useState(stored);
  const [text, setText] = useState(initial);
  if (seen !== stored) {
    setSeen(stored);
    setText(initial);
  }
  const printed = text.trim() === "" ? DEFAULT_DEBITUR : text.trim();
  return { stored, text, setText, printed };
}

function DebiturRow({ debitur }: { debitur: ReturnType<typeof useDebitur> }) {
  const save = useUpdateSetting();
  const changed = debitur.printed !== debitur.stored.trim();
  return (
    <div className="flex flex-wrap items-center gap-2 print:hidden" data-testid="debitur-row">
      <Label htmlFor="debitur">Debitur</Label>
      <Input
        id="debitur"
        className="max-w-md"
        maxLength={500}
        placeholder={DEBITUR_PLACEHOLDER}
        value={debitur.text}
        onChange={(e) => debitur.setText(e.target.value)}
      />
      <Button
        variant="outline"
        disabled={!changed || save.isPending}
        onClick={() => save.mutate({ key: DEBITUR_SETTING, value: debitur.printed }, { onSuccess: () => toast.success("Debitur disimpan") })}
        data-testid="debitur-save"
      >
        {save.isPending ? "Menyimpan..." : "Simpan"}
      </Button>
      <p className="w-full text-xs text-muted-foreground">
        Beberapa nama? Pisahkan dengan koma. Nilai ini tampil di baris <span className="font-medium">DEBITUR</span> pada PDF/cetak.
      </p>
    </div>
  );
}

async function approvalForFooter(tanggal: string): Promise<ReportApproval | null> {
  try {
    return await reportApprovalService.getStatus({ jenisLaporan: "harian", tanggalLaporan: tanggal });
  } catch (error) {
    console.warn("Failed to fetch approval for PDF footer:", error);
    return null;
  }
}

export function LaporanHarianPembukuanPage() {
  const [date, setDate] = useState<Date>(() => new Date());
  const day = toCalendarDay(date);
  const report = useLaporanHarianPembukuan(day);
  const closed = useTutupBukuStatus(day).data as { sudahTutupBuku?: unknown } | null | undefined;
  const resetTime = resetTimeOf(useSetting(MODAL_SETTINGS.resetTime).data);
  const debitur = useDebitur();
  const [bukti, setBukti] = useState<string | null>(null);
  const [exporting, setExporting] = useState(false);
  const loaded = report.data !== undefined && report.data !== null && !report.isError;
  const f = loaded ? laporanFigures(report.data) : null;

  const exportPdf = async () => {
    if (!loaded) return;
    setExporting(true);
    try {
      const approval = await approvalForFooter(day);
      let bytes: Uint8Array;
      try {
        bytes = await buildMemoPdf(report.data, { tanggal: day, debitur: debitur.printed, approval });
      } catch (error) {
        console.error("Build memo PDF failed:", error);
        toast.error("Gagal menyimpan PDF");
        return;
      }
      await saveExportedFile(bytes, memoFileName(day), "pdf");
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3 print:hidden">
        <KasPageHeader title="Laporan Harian Pembukuan" subtitle={formatDate(date, "EEEE, dd MMMM yyyy")} info={INFO} infoAlign="start" />
        <div className="flex flex-wrap items-center gap-2">
          <DatePicker id="laporan-tanggal" className="w-auto" value={date} onChange={(d) => d && setDate(d)} />
          {closed?.sudahTutupBuku === true && (
            <Badge className="bg-green-600 text-white" data-testid="tutup-buku-badge">
              <CheckCircle2Icon />
              Sudah tutup buku
            </Badge>
          )}
          <LaporanApprovalControl jenisLaporan="harian" tanggalLaporan={day} />
          {loaded && (
            <Button variant="outline" disabled={exporting} onClick={() => void exportPdf()} data-testid="export-pdf">
              <DownloadIcon />
              Export PDF
            </Button>
          )}
        </div>
      </div>
      <DebiturRow debitur={debitur} />
      <RealisasiForm defaultTanggal={day} />
      {report.isLoading ? (
        <Card>
          <CardContent>Memuat laporan...</CardContent>
        </Card>
      ) : !f ? (
        <Card data-testid="laporan-empty">
          <CardContent>Tidak ada data untuk tanggal ini. Pilih tanggal lain.</CardContent>
        </Card>
      ) : (
        <>
          <div className="hidden text-center print:block">
            <div className="font-bold">LAPORAN HARIAN TRANSAKSI PENYERTAAN MODAL REFLAS DAN PERON</div>
            <div>{`Tanggal: ${formatDate(fromCalendarDay(day) ?? null, "dd/MM/yyyy")}`}</div>
            <div>{`Debitur: ${debitur.printed}`}</div>
          </div>
          <LaporanHarianCards f={f} resetTime={resetTime} openBukti={setBukti} />
        </>
      )}
      <Dialog open={bukti !== null} onOpenChange={(o) => !o && setBukti(null)}>
        <DialogContent className="sm:max-w-4xl">
          <DialogHeader>
            <DialogTitle>Foto Bukti Transaksi</DialogTitle>
          </DialogHeader>
          {bukti && (
            <PhotoViewer contentKey={bukti}>
              <ProtectedImage src={bukti} alt="Foto Bukti Transaksi" className="max-h-full max-w-full object-contain" />
            </PhotoViewer>
          )}
        </DialogContent>
      </Dialog>
    </div>
  );
}
