// Every permission key the screens test, written once. A key here only decides what a screen
// offers; the back end and the server check the same key again on every call. A key is written
// out in full, so that the text of a refusal leads here.

export const RIGHTS = {
  supplier: { read: "supplier:read", create: "supplier:create", update: "supplier:update", delete: "supplier:delete" },
  mill: { read: "mill:read", create: "mill:create", update: "mill:update", delete: "mill:delete" },
  perusahaan: { read: "perusahaan:read", create: "perusahaan:create", update: "perusahaan:update", delete: "perusahaan:delete" },
  bankAccount: { read: "bank-account:read", create: "bank-account:create", update: "bank-account:update", delete: "bank-account:delete" },
  hargaTbs: { read: "harga-tbs:read", create: "harga-tbs:create", update: "harga-tbs:update", delete: "harga-tbs:delete" },
  hargaBrondolan: { read: "harga-brondolan:read", create: "harga-brondolan:create", update: "harga-brondolan:update", delete: "harga-brondolan:delete" },
  hargaBeratMentah: { read: "harga-berat-mentah:read", create: "harga-berat-mentah:create", update: "harga-berat-mentah:update", delete: "harga-berat-mentah:delete" },
  nota: { read: "nota:read", create: "nota:create", update: "nota:update", approve: "nota:approve", pay: "nota:pay" },
  reflas: { read: "reflas:read", create: "reflas:create" },
  kas: {
    ambilModal: "kas:ambil-modal",
    transferAntarKasInternal: "kas:transfer-antar-kas-internal",
    transferKeluarNonTbs: "kas:transfer-keluar-non-tbs",
    operasional: "kas:operasional",
    laporanHarianPembukuan: "kas:laporan-harian-pembukuan",
    historyAlokasiModal: "kas:history-alokasi-modal",
    settingsModal: "kas:settings-modal",
    kategoriAlokasiModal: "kas:kategori-alokasi-modal",
  },
  ba: { create: "ba:create", read: "ba:read", reconcile: "ba:reconcile", salahBayar: "ba:salah-bayar" },
  bukuKas: {
    modalRead: "buku-kas:modal-read",
    utangPiutangRead: "buku-kas:utang-piutang-read",
    utangPiutangWrite: "buku-kas:utang-piutang-write",
    dokumenRead: "buku-kas:dokumen-read",
  },
  pembukuan: { kategoriTransaksi: "pembukuan:kategori-transaksi" },
  report: {
    profit: "report:profit",
    reflasNota: "report:reflas-nota",
    produksi: "report:produksi",
    pajakBa: "report:pajak-ba",
    fakturPajak: "report:faktur-pajak",
    pajakOperasional: "report:pajak-operasional",
    tagihanMill: "report:tagihan-mill",
    checklistPembayaran: "report:checklist-pembayaran",
  },
  user: { manage: "user:manage" },
} as const;

type Leaves<T> = T extends string ? T : { [K in keyof T]: Leaves<T[K]> }[keyof T];

/** A permission key of the table. */
export type Right = Leaves<typeof RIGHTS>;

/** The four keys of a master-data area. */
export interface CrudRights {
  read: Right;
  create: Right;
  update: Right;
  delete: Right;
}
