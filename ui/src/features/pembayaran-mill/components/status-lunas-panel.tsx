import { FileSpreadsheetIcon, InfoIcon } from "lucide-react";
import { useState } from "react";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { formatCalendarDay } from "@/lib/calendar-day";
import { saveExportedFile } from "@/lib/export";
import type { ChecklistMonth, ChecklistPayment, LaporanChecklistPembayaran, ReflasCovered } from "@/lib/laporan-billing-types";
import { toast } from "@/lib/toast";
import { useChecklist } from "../api/queries";
import { settlementYear, type MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { buildChecklistWorkbook, checklistFileName } from "../lib/checklist-workbook";
import { num, rupiahUp } from "../lib/figures";
import { ProofDialog } from "./proof-dialog";
import { formatCurrency } from "@/lib/format";


/** One month of the settlement: a row per BA and the month's totals. */
export function ChecklistMonthTable({ month, tahun, note }: { month: ChecklistMonth; tahun: number; note?: string }) {
  return (
    <Card data-testid="checklist-month">
      <CardHeader>
        <CardTitle>{`${month.bulanNama ?? ""} ${tahun}`}</CardTitle>
        <CardDescription>{`Reflas sudah ceklis: ${num(month.totalCeklisSudah)} dari ${num(month.totalCeklisReflas)}.${note ? ` ${note}` : ""}`}</CardDescription>
      </CardHeader>
      <CardContent className="overflow-x-auto">
        <Table>
          <TableHeader>
            <TableRow>
              {["NO", "Periode", "DPP", "DPP Bay.", "PPN 11%", "PPh 0.25%", "Jumlah", "Penyesuaian", "Ceklis", "Selisih"].map((h) => (
                <TableHead key={h}>{h}</TableHead>
              ))}
            </TableRow>
          </TableHeader>
          <TableBody>
            {(month.rows ?? []).map((r, i) => (
              <TableRow key={`${r.no ?? i}`}>
                <TableCell>{num(r.no)}</TableCell>
                <TableCell>{r.periode ?? "-"}</TableCell>
                <TableCell>{rupiahUp(r.dpp)}</TableCell>
                <TableCell>{rupiahUp(r.dppBayangan)}</TableCell>
                <TableCell>{rupiahUp(r.ppn)}</TableCell>
                <TableCell>{rupiahUp(r.pph)}</TableCell>
                <TableCell>{rupiahUp(r.jumlah)}</TableCell>
                <TableCell>{num(r.penyesuaian) === 0 ? "-" : rupiahUp(r.penyesuaian)}</TableCell>
                <TableCell>{num(r.ceklisTotal) === 0 ? "-" : `${num(r.ceklisSudah)}/${num(r.ceklisTotal)}`}</TableCell>
                <TableCell>{rupiahUp(r.selisih)}</TableCell>
              </TableRow>
            ))}
          </TableBody>
          <TableFooter>
            <TableRow className="font-bold">
              <TableCell />
              <TableCell>JUMLAH TOTAL</TableCell>
              <TableCell>{rupiahUp(month.totalDpp)}</TableCell>
              <TableCell>{rupiahUp(month.totalDppBayangan)}</TableCell>
              <TableCell>{rupiahUp(month.totalPpn)}</TableCell>
              <TableCell>{rupiahUp(month.totalPph)}</TableCell>
              <TableCell>{rupiahUp(month.totalJumlah)}</TableCell>
              <TableCell>-</TableCell>
              <TableCell>{num(month.totalCeklisReflas) === 0 ? "-" : `${num(month.totalCeklisSudah)}/${num(month.totalCeklisReflas)}`}</TableCell>
              <TableCell>{rupiahUp(month.totalSelisih)}</TableCell>
            </TableRow>
          </TableFooter>
        </Table>
      </CardContent>
    </Card>
  );
}

/** Which reflas one payment covered. */
export function CoveredReflasDialog({
  payment,
  onClose,
  variant = "panel",
}: {
  payment: ChecklistPayment;
  onClose: () => void;
  /** The checklist page shows the plain table; the hub's panel adds the tiles and the company. */
  variant?: "panel" | "page";
}) {
  const detail = payment.reflasDetail ?? [];
  const rows = detail.length > 0 ? detail : (payment.reflasNoReflas ?? []).map((noReflas) => ({ noReflas }));
  const rich = detail.some((r) => r.millNama || r.ptNama || typeof r.hargaKontrakMill === "number");
  const withTagihan = detail.some((r) => typeof r.jumlahTagihan === "number");
  const covered = detail.reduce((s, r) => s + num(r.jumlahTagihan), 0);
  const amount = num(payment.jumlah);
  const party = [detail.find((r) => r.ptNama)?.ptNama, detail.find((r) => r.millNama)?.millNama].filter(Boolean).join(" / ");
  const description = `Pembayaran ${formatCalendarDay(payment.tanggal, "dd MMM yyyy")}${amount > 0 ? ` — ${formatCurrency(Math.ceil(num(amount)))}` : ""}${party && variant === "panel" ? ` · ${party}` : ""}`;
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[900px]">
        <DialogHeader>
          <DialogTitle>Dipakai untuk reflas</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        {rich && variant === "page" ? (
          <div className="max-h-[50vh] overflow-auto">
            <Table>
              <TableHeader>
                <TableRow>
                  {["NO", "No Reflas", "Tanggal", "Mill", "PT", "Harga Kontrak"].map((h) => (
                    <TableHead key={h}>{h}</TableHead>
                  ))}
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((r: ReflasCovered, i) => (
                  <TableRow key={`${r.noReflas}-${i}`}>
                    <TableCell>{i + 1}</TableCell>
                    <TableCell>{r.noReflas ?? "-"}</TableCell>
                    <TableCell>{r.tanggalReflas ? formatCalendarDay(r.tanggalReflas, "dd MMM yyyy") : "-"}</TableCell>
                    <TableCell>{r.millNama ?? "-"}</TableCell>
                    <TableCell>{r.ptNama ?? "-"}</TableCell>
                    <TableCell>{typeof r.hargaKontrakMill === "number" ? `${formatCurrency(Math.ceil(num(r.hargaKontrakMill)))}` : "-"}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          </div>
        ) : rich ? (
          <div className="space-y-3">
            <div className="grid gap-2 sm:grid-cols-4">
              <Tile label="Uang pembayaran" value={`${formatCurrency(Math.ceil(num(amount)))}`} />
              <Tile label="Reflas ter-cover" value={`${rows.length} reflas`} />
              {withTagihan && <Tile label="Total tagihan ke-cover" value={`${formatCurrency(Math.ceil(num(covered)))}`} />}
              {withTagihan && <Tile label="Sisa belum nutup 1 reflas" value={`${formatCurrency(Math.ceil(num(Math.max(0, amount - covered))))}`} warn={amount - covered > 0} />}
            </div>
            <p className="text-xs text-muted-foreground">
              {`Reflas ditandai lunas per-reflas utuh, berurutan (tanggal & no reflas). Angka ini beda dengan “sisa pool” di dialog alokasi: di sini ${formatCurrency(Math.ceil(num(Math.max(0, amount - covered))))} artinya uang sudah masuk ke BA tapi belum cukup menutup 1 reflas penuh berikutnya — menunggu pembayaran lanjutan.`}
            </p>
            <div className="max-h-[50vh] overflow-auto">
              <Table>
                <TableHeader>
                  <TableRow>
                    {["NO", "No Reflas", "No BA", "Tanggal", "Mill", "Relasi", "Netto (kg)", "Harga Kontrak", "Tagihan"].map((h) => (
                      <TableHead key={h}>{h}</TableHead>
                    ))}
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {detail.map((r, i) => (
                    <TableRow key={`${r.noReflas}-${i}`}>
                      <TableCell>{i + 1}</TableCell>
                      <TableCell>{r.noReflas ?? "-"}</TableCell>
                      <TableCell>{r.beritaAcaraId ? r.beritaAcaraId.slice(0, 8).toUpperCase() : "-"}</TableCell>
                      <TableCell>{formatCalendarDay(r.tanggalReflas, "dd MMM yyyy")}</TableCell>
                      <TableCell>{r.millNama ?? "-"}</TableCell>
                      <TableCell>{r.supplierNama ?? "-"}</TableCell>
                      <TableCell>{typeof r.netto === "number" ? r.netto.toLocaleString("id-ID") : "-"}</TableCell>
                      <TableCell>{typeof r.hargaKontrakMill === "number" ? rupiahUp(r.hargaKontrakMill) : "-"}</TableCell>
                      <TableCell>{typeof r.jumlahTagihan === "number" ? rupiahUp(r.jumlahTagihan) : "-"}</TableCell>
                    </TableRow>
                  ))}
                </TableBody>
                {withTagihan && (
                  <TableFooter>
                    <TableRow className="font-bold">
                      <TableCell colSpan={8}>{`TOTAL (${rows.length} reflas)`}</TableCell>
                      <TableCell>{rupiahUp(covered)}</TableCell>
                    </TableRow>
                  </TableFooter>
                )}
              </Table>
            </div>
          </div>
        ) : (
          <ol className="list-decimal space-y-1 pl-6 text-sm">
            {rows.map((r, i) => (
              <li key={`${r.noReflas}-${i}`}>{r.noReflas}</li>
            ))}
          </ol>
        )}
      </DialogContent>
    </Dialog>
  );
}

function Tile({ label, value, warn }: { label: string; value: string; warn?: boolean }) {
  return (
    <div className={warn ? "rounded-md border border-amber-300 bg-amber-50 p-2" : "rounded-md border p-2"}>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className="font-semibold">{value}</div>
    </div>
  );
}

/** The payments of the year; the checklist page names them in its own words and shows the plain dialog. */
export function PaymentHistory({
  report,
  tahun,
  description,
  dialog = "panel",
}: {
  report: LaporanChecklistPembayaran;
  tahun: number;
  description?: string;
  dialog?: "panel" | "page";
}) {
  const [covered, setCovered] = useState<ChecklistPayment | null>(null);
  const [proof, setProof] = useState<ChecklistPayment | null>(null);
  const history = report.historyPembayaran ?? [];
  return (
    <Card>
      <CardHeader>
        <CardTitle>History Pembayaran</CardTitle>
        <CardDescription>{description ?? `Pembayaran mill (tanpa BA) per tanggal untuk PT ini di tahun ${tahun}.`}</CardDescription>
      </CardHeader>
      <CardContent>
        {history.length === 0 ? (
          <p className="text-sm text-muted-foreground">Belum ada history pembayaran.</p>
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                {["NO", "Tanggal", "Jumlah (Rp)", "Dipakai untuk reflas", "Bukti"].map((h) => (
                  <TableHead key={h}>{h}</TableHead>
                ))}
              </TableRow>
            </TableHeader>
            <TableBody>
              {history.map((h, i) => {
                const n = (h.reflasNoReflas ?? []).length;
                return (
                  <TableRow key={`${h.tanggal}-${i}`}>
                    <TableCell>{i + 1}</TableCell>
                    <TableCell>{formatCalendarDay(h.tanggal, "dd MMM yyyy")}</TableCell>
                    <TableCell>{rupiahUp(h.jumlah)}</TableCell>
                    <TableCell>
                      {n > 0 ? (
                        <Button size="sm" variant="outline" onClick={() => setCovered(h)}>{`Lihat (${n})`}</Button>
                      ) : (
                        "-"
                      )}
                    </TableCell>
                    <TableCell>
                      {h.buktiFile ? (
                        <Button size="sm" variant="outline" onClick={() => setProof(h)}>
                          Lihat
                        </Button>
                      ) : (
                        "-"
                      )}
                    </TableCell>
                  </TableRow>
                );
              })}
            </TableBody>
          </Table>
        )}
      </CardContent>
      {covered && <CoveredReflasDialog payment={covered} onClose={() => setCovered(null)} variant={dialog} />}
      {proof?.buktiFile && <ProofDialog path={proof.buktiFile} title={formatCalendarDay(proof.tanggal, "dd MMM yyyy")} onClose={() => setProof(null)} />}
    </Card>
  );
}

/** "Status Pelunasan": the company's settlement per month, its payments, and the workbook. */
export function StatusLunasPanel({ filter }: { filter: MillPaymentFilter }) {
  const tahun = settlementYear(filter);
  const report = useChecklist(filter.ptId, tahun, filter.tanggalFrom, filter.tanggalTo);
  const [exporting, setExporting] = useState(false);
  if (!filter.ptId) return <p className="text-sm text-muted-foreground">Pilih PT untuk melihat status pembayaran.</p>;
  if (report.isLoading) return <p className="text-sm text-muted-foreground">Memuat status pembayaran…</p>;
  const data = report.data;
  if (!data) return null;
  const months = data.months ?? [];
  const year = num(data.tahun) || tahun;
  const exportExcel = async () => {
    setExporting(true);
    try {
      const bytes = await buildChecklistWorkbook(data);
      await saveExportedFile(bytes, checklistFileName(data.ptNama, year), "xlsx");
    } catch (error) {
      console.error("[PEMBAYARAN-MILL] export Excel failed:", error);
      toast.error("Gagal export Excel");
    } finally {
      setExporting(false);
    }
  };
  return (
    <div className="space-y-4">
      {months.length > 0 && (
        <div className="flex justify-end">
          <Button variant="outline" data-testid="export-excel" onClick={() => void exportExcel()} disabled={exporting}>
            <FileSpreadsheetIcon />
            Export Excel
          </Button>
        </div>
      )}
      <Alert>
        <InfoIcon />
        <AlertDescription>
          Info: Pelunasan reflas sekarang otomatis — kolom Ceklis di tabel bulan terisi sendiri saat kamu alokasikan transfer ke BA di section Saldo &amp;
          Alokasi. Bagian ini cuma untuk monitor rekap.
        </AlertDescription>
      </Alert>
      <PaymentHistory report={data} tahun={year} />
      {months.length === 0 ? (
        <p className="text-sm text-muted-foreground">{`Tidak ada data reflas untuk PT ini di tahun ${year}.`}</p>
      ) : (
        months.map((m) => <ChecklistMonthTable key={`${m.bulan}`} month={m} tahun={year} />)
      )}
    </div>
  );
}
