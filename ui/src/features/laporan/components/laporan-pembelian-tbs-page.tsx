import type * as React from "react";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/small";
import { pembelianTbsTab, type PembelianTbsTab } from "../lib/tabs";
import { LaporanProduksiView } from "./laporan-produksi-view";
import { LaporanReflasNotaView } from "./laporan-reflas-nota-view";
import { ReportHeader } from "./report-header";

interface TabEntry {
  id: PembelianTbsTab;
  label: string;
  view: () => React.ReactNode;
}

const TABS: readonly TabEntry[] = [
  { id: "reflas-nota", label: "Reflas & Nota", view: () => <LaporanReflasNotaView /> },
  { id: "produksi", label: "Produksi", view: () => <LaporanProduksiView /> },
];

export function LaporanPembelianTbsPage({ tab, onTabChange }: { tab: PembelianTbsTab; onTabChange: (tab: PembelianTbsTab) => void }) {
  const open = TABS.some((t) => t.id === tab) ? tab : "reflas-nota";
  return (
    <div className="flex flex-col gap-6">
      <ReportHeader
        title="Laporan Pembelian TBS"
        subtitle="Snapshot operasional (Reflas/Nota) & dokumen produksi bulanan per mill — semua aktivitas pembelian TBS dari supplier."
        help={{
          title: "Tentang Laporan Pembelian TBS",
          sections: [
            {
              label: "Apa ini",
              body: "Rekap pembelian TBS dalam 2 sudut pandang: Reflas & Nota, dan Produksi. Untuk memantau volume & nilai pembelian.",
            },
            { label: "Isi", body: TABS.map((t) => t.label).join(" · ") },
            { label: "Tips", body: "Gunakan filter periode untuk membandingkan pembelian antar bulan." },
          ],
        }}
      />
      <Tabs value={open} onValueChange={(v) => onTabChange(pembelianTbsTab(v))}>
        <TabsList>
          {TABS.map((t) => (
            <TabsTrigger key={t.id} value={t.id}>
              {t.label}
            </TabsTrigger>
          ))}
        </TabsList>
        {TABS.map((t) => (
          <TabsContent key={t.id} value={t.id} className="pt-2">
            {t.view()}
          </TabsContent>
        ))}
      </Tabs>
    </div>
  );
}
