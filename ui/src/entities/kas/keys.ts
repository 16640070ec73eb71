// The query keys of the cash book's reads: a payment or a capital movement refreshes them. The
// header, the nota payment and the cash-book screens read under the same keys.

export const kasKeys = {
  all: ["kas"] as const,
  totalSisaModal: ["kas", "total-sisa-modal"] as const,
  laporanHarianPembukuan: (tanggal: string | null) => ["kas", "laporan-harian-pembukuan", tanggal] as const,
  laporanHarianPembukuanAll: ["kas", "laporan-harian-pembukuan"] as const,
  tutupBukuStatus: (tanggal: string | null) => ["kas", "tutup-buku", "status", tanggal] as const,
  tutupBukuBlocking: (tanggal: string | null) => ["kas", "tutup-buku", "blocking", tanggal] as const,
  alokasiModalHistory: ["alokasi-modal-history"] as const,
  /** Every read of the capital-allocation categories sits under this prefix. */
  kategoriAlokasiModal: ["kategori-alokasi-modal"] as const,
  /** Every active and inactive category at once, for the pickers. */
  kategoriAlokasiModalAll: ["kategori-alokasi-modal", "all"] as const,
  kategoriTransaksi: (filters: unknown) => ["kategoriTransaksi", filters] as const,
  dashboard: ["dashboard"] as const,
  utangPiutang: ["utang-piutang"] as const,
};
