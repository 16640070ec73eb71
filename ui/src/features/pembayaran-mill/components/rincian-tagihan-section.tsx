import { FileDownIcon } from "lucide-react";
import { useState } from "react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { saveExportedFile } from "@/lib/export";
import { getTagihanMillRincian } from "@/lib/laporan-billing";
import { toast } from "@/lib/toast";
import { billingParams, useTagihanMill, useTagihanMillRincian } from "../api/queries";
import type { MillPaymentFilter } from "../hooks/use-mill-payment-filter";
import { billingPdfFileName, buildBillingPdf } from "../lib/billing-pdf";
import { num } from "../lib/figures";
import { BillingTable, PaymentLines } from "./billing-table";

/** "Rincian Tagihan": the reflas billed to the company's mills, and the PDF of the whole company. */
export function RincianTagihanSection({ filter }: { filter: MillPaymentFilter }) {
  const params = billingParams(filter);
  const summary = useTagihanMill(params);
  const detail = useTagihanMillRincian(params);
  const [exporting, setExporting] = useState(false);
  if (!filter.ptId) return <p className="text-sm text-muted-foreground">Pilih PT untuk melihat rincian tagihan.</p>;
  if (summary.isLoading) return <p className="text-sm text-muted-foreground">Memuat ringkasan tagihan…</p>;
  if (summary.isError)
    return (
      <div className="flex items-center gap-2 text-sm text-red-600">
        <span>{`Gagal memuat data tagihan.${summary.error instanceof Error && summary.error.message ? ` (${summary.error.message})` : ""}`}</span>
        <Button size="sm" variant="outline" onClick={() => void summary.refetch()}>
          Coba lagi
        </Button>
      </div>
    );
  const mills = detail.data?.rincianPerMill ?? [];
  const itemCount = mills.reduce((n, m) => n + (m.items?.length ?? 0), 0);
  const exportPdf = async () => {
    setExporting(true);
    try {
      const whole = await getTagihanMillRincian(billingParams(filter, { wholePt: true }));
      // The PDF lists the whole company; its remainder is the one the hub's filter shows.
      const bytes = await buildBillingPdf(whole, { variant: "hub", sisaTagihan: num(summary.data?.sisa) });
      await saveExportedFile(bytes, billingPdfFileName(whole.ptNama), "pdf");
    } catch (error) {
      console.error("[PEMBAYARAN-MILL] export PDF failed:", error);
      toast.error("Gagal export PDF");
    } finally {
      setExporting(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Ringkasan Tagihan</CardTitle>
        <CardDescription>Klaim ke mill = piutang. Lunas jika DPP+PPN−PPH terbayar.</CardDescription>
        {itemCount > 0 && (
          <CardAction>
            <Button variant="outline" data-testid="export-pdf" onClick={() => void exportPdf()} disabled={exporting}>
              <FileDownIcon />
              {exporting ? "Menyiapkan…" : "Export PDF"}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent className="space-y-3">
        {summary.data?.adaBaKembar && (
          <Alert variant="destructive">
            <AlertTitle>Ada BA kembar</AlertTitle>
            <AlertDescription>
              <span>
                Terdeteksi BA dobel input dengan no. reflas yang sama. Total di atas sudah mengabaikan BA kembarnya, tapi datanya perlu dibereskan: buka menu{" "}
                <b>Kesehatan Data</b> → kartu <b>BA Kembar</b> untuk merge.
              </span>
            </AlertDescription>
          </Alert>
        )}
        {detail.isLoading ? (
          <p className="text-sm text-muted-foreground">Memuat rincian tagihan…</p>
        ) : detail.data && itemCount === 0 ? (
          <p className="text-sm text-muted-foreground">Semua tagihan sudah dibayar untuk PT ini.</p>
        ) : mills.length === 0 ? (
          <p className="text-sm text-muted-foreground">Tidak ada data reflas untuk periode ini.</p>
        ) : (
          <BillingTable mills={mills} withBa />
        )}
        <PaymentLines history={detail.data?.historyPembayaran ?? []} />
      </CardContent>
    </Card>
  );
}
