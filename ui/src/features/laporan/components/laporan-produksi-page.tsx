import { LaporanProduksiView } from "./laporan-produksi-view";
import { ReportHeader } from "./report-header";

/** The production report on a page of its own ("/laporan/produksi"). */
export function LaporanProduksiPage() {
  return (
    <div className="flex flex-col gap-6">
      <ReportHeader title="Laporan Produksi" subtitle="Dokumen produksi bulanan per mill: reflas, tagihan ke mill dan status BA." />
      <LaporanProduksiView />
    </div>
  );
}
