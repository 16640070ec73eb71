import { useQuery } from "@tanstack/react-query";
import { FileSpreadsheetIcon, ListChecksIcon } from "lucide-react";
import { useState } from "react";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import type { Perusahaan } from "@/entities/perusahaan/types";
import { saveExportedFile } from "@/lib/export";
import { laporanService } from "@/lib/laporan-service";
import { toast } from "@/lib/toast";
import { useCompanies } from "../api/queries";
import { buildChecklistWorkbook, checklistFileName } from "../lib/checklist-workbook";
import { checklistYears, eligibleDeliveries, sisaUntukCeklis } from "../lib/checklist-rules";
import { num } from "../lib/figures";
import { CeklisPembayaranDialog } from "./ceklis-pembayaran-dialog";
import { ChecklistMonthTable, PaymentHistory } from "./status-lunas-panel";

const NO_MONEY =
  "Tidak ada sisa uang untuk ceklis. Lakukan input pembayaran di Pembayaran Mill (Tanpa BA) atau ceklis sudah memakai semua pembayaran.";

/** A company's payments without a berita acara per year, month by month, and the tick of what they paid. */
export function LaporanChecklistPembayaranPage() {
  const [ptId, setPtId] = useState<string | undefined>();
  const [tahun, setTahun] = useState(() => new Date().getFullYear());
  const [ticking, setTicking] = useState(false);
  const companies = useCompanies();
  const report = useQuery({
    queryKey: ["laporan-checklist-pembayaran", ptId, tahun],
    queryFn: () => laporanService.getLaporanChecklistPembayaran({ ptId: ptId!, tahun }),
    enabled: !!ptId,
    staleTime: 0,
    refetchOnMount: "always",
  });
  const rincian = useQuery({
    queryKey: ["tagihan-mill-rincian", ptId, "all", 0.25],
    queryFn: () => laporanService.getTagihanMillRincian({ ptId: ptId!, pphPercent: 0.25 }),
    enabled: !!ptId,
    staleTime: 0,
    refetchOnMount: "always",
  });
  const data = ptId ? report.data : undefined;
  const months = data?.months ?? [];
  const year = num(data?.tahun) || tahun;
  const sisa = sisaUntukCeklis(data?.sisaUangUntukCeklis);
  const unvalidated = months.some((m) => num(m.totalCeklisReflas) > 0 && num(m.totalCeklisSudah) < num(m.totalCeklisReflas));

  const exportExcel = async () => {
    if (!data) return;
    try {
      const bytes = await buildChecklistWorkbook(data);
      await saveExportedFile(bytes, checklistFileName(data.ptNama, year), "xlsx");
    } catch (error) {
      console.error("[CHECKLIST-PEMBAYARAN] export Excel failed:", error);
      toast.error("Gagal export Excel");
    }
  };

  return (
    <div className="flex flex-col gap-6" data-testid="checklist-pembayaran-page">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold tracking-tight">Laporan Checklist Pembayaran</h1>
          <p className="text-sm text-muted-foreground">
            History pembayaran per PT per tahun, dibagi per bulan. Melihat mana yang sudah transfer dan belum.
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {ptId && months.length > 0 && (
            <Button variant="outline" onClick={() => void exportExcel()}>
              <FileSpreadsheetIcon /> Export Excel
            </Button>
          )}
          {ptId && (
            <span title={sisa === 0 ? NO_MONEY : undefined}>
              <Button onClick={() => setTicking(true)} disabled={sisa === 0} data-testid="ceklis-open">
                <ListChecksIcon /> Ceklis Pembayaran
              </Button>
            </span>
          )}
        </div>
      </div>
      {ptId && data && sisa === 0 && <p className="text-xs text-muted-foreground" data-testid="ceklis-no-money">{NO_MONEY}</p>}

      <Card>
        <CardHeader>
          <CardTitle>Filter</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-2">
          <SearchableSelect<Perusahaan>
            label="PT"
            items={companies.data ?? []}
            value={ptId}
            onSelect={setPtId}
            placeholder="Pilih PT..."
            searchPlaceholder="Cari PT..."
            emptyMessage="Tidak ada PT ditemukan."
            itemKey={(p) => p.id}
            itemLabel={(p) => p.nama}
          />
          <div className="flex flex-col gap-2">
            <Label>Tahun</Label>
            <Select value={String(tahun)} onValueChange={(v) => setTahun(Number(v))}>
              <SelectTrigger className="w-full" data-testid="checklist-tahun">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {checklistYears().map((y) => (
                  <SelectItem key={y} value={String(y)}>
                    {String(y)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        </CardContent>
      </Card>

      {ptId && unvalidated && (
        <Alert className="border-amber-300 bg-amber-50 text-amber-900" data-testid="checklist-perhatian">
          <AlertDescription className="text-amber-900">
            <p>
              <strong>Perhatian:</strong> Ada reflas yang belum divalidasi sebagai &quot;dibayar Mill&quot;. Gunakan tombol{" "}
              <strong>Ceklis Pembayaran</strong> di atas untuk validasi.
            </p>
          </AlertDescription>
        </Alert>
      )}
      {ptId && report.isLoading && <p className="text-sm text-muted-foreground">Memuat laporan checklist pembayaran…</p>}

      {data && (
        <>
          <PaymentHistory
            report={data}
            tahun={year}
            dialog="page"
            description={`Daftar pembayaran (Pembayaran Mill Tanpa BA) per tanggal untuk PT ini di tahun ${year}.`}
          />
          {months.length === 0 ? (
            <p className="text-sm text-muted-foreground">{`Tidak ada data reflas untuk PT ini di tahun ${year}.`}</p>
          ) : (
            months.map((m) => <ChecklistMonthTable key={`${m.bulan}`} month={m} tahun={year} note="Total uang lihat History Pembayaran di atas." />)
          )}
        </>
      )}

      {ptId && ticking && (
        <CeklisPembayaranDialog
          open={ticking}
          onOpenChange={setTicking}
          ptId={ptId}
          tahun={year}
          sisa={sisa}
          eligible={eligibleDeliveries(rincian.data)}
        />
      )}
    </div>
  );
}
