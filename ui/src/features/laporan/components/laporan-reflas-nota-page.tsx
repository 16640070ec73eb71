import { LaporanReflasNotaView } from "./laporan-reflas-nota-view";
import { ReportHeader } from "./report-header";

export function LaporanReflasNotaPage() {
  return (
    <div className="flex flex-col gap-6">
      <ReportHeader title="Laporan Reflas & Nota" subtitle="Snapshot reflas, nota, dan pembayaran di periode terpilih." />
      <LaporanReflasNotaView />
    </div>
  );
}
