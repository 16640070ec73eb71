import { createFileRoute } from "@tanstack/react-router";
import { LaporanPembelianTbsPage } from "@/features/laporan/components/laporan-pembelian-tbs-page";
import { pembelianTbsTab, type PembelianTbsTab } from "@/features/laporan/lib/tabs";

function PembelianTbsRoute() {
  const { tab } = Route.useSearch();
  const navigate = Route.useNavigate();
  // A tab switch replaces the history entry, so Back leaves the report.
  return (
    <LaporanPembelianTbsPage
      tab={pembelianTbsTab(tab)}
      onTabChange={(next) => void navigate({ search: { tab: next }, replace: true })}
    />
  );
}

export const Route = createFileRoute("/_authenticated/laporan/pembelian-tbs")({
  validateSearch: (s: Record<string, unknown>): { tab?: PembelianTbsTab } => (s.tab === undefined ? {} : { tab: pembelianTbsTab(s.tab) }),
  component: PembelianTbsRoute,
});
