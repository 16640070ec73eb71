import { InfoPopover } from "@/components/ui/composites";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/small";
import { KategoriAlokasiModalPage } from "./kategori-alokasi-modal-page";
import { KategoriTransaksiPage } from "./kategori-transaksi-page";

// Both kinds of category on one page: different sources and rights, so two tabs, not one table.

const INFO = [
  { label: "Apa ini?", body: "Gabungan 2 menu lama jadi 1 dgn 2 tab. Beda sumber data & permission, jadi tetap dipisah tab (bukan satu tabel)." },
  {
    label: "Tab 1: Alokasi Modal",
    body: (
      <>
        Template kategori saat <b>ambil modal</b> (mis. KAS CV VARLO, Operasional, Bahan Bakar). Dipakai untuk klasifikasi modal kerja masuk dari
        bank/owner.
      </>
    ),
  },
  {
    label: "Tab 2: Transaksi",
    body: "Kategori akuntansi standar (tipe: Pendapatan / HPP / Biaya Operasional). Dipakai saat input transaksi pembukuan (operasional, bayar nota, dll) untuk klasifikasi P&L.",
  },
  {
    label: "Catatan",
    body: "Menghapus kategori yang sudah dipakai di transaksi akan di-tolak (soft delete). Pastikan tidak ada referensi sebelum hapus.",
  },
];

export function KategoriPage() {
  return (
    <div className="space-y-4 p-6">
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">Kategori</h1>
          <InfoPopover title="Tentang Kategori" sections={INFO} align="start" />
        </div>
        <p className="text-sm text-muted-foreground">Template alokasi modal kerja &amp; kategori akuntansi transaksi.</p>
      </div>
      <Tabs defaultValue="alokasi-modal">
        <TabsList>
          <TabsTrigger value="alokasi-modal">Alokasi Modal</TabsTrigger>
          <TabsTrigger value="transaksi">Transaksi</TabsTrigger>
        </TabsList>
        <TabsContent value="alokasi-modal">
          <KategoriAlokasiModalPage embedded />
        </TabsContent>
        <TabsContent value="transaksi">
          <KategoriTransaksiPage embedded />
        </TabsContent>
      </Tabs>
    </div>
  );
}
