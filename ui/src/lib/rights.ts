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
  nota: { read: "nota:read", create: "nota:create", update: "nota:update", approve: "nota:approve", pay: "nota:pay", delete: "nota:delete" },
  reflas: { read: "reflas:read", create: "reflas:create", update: "reflas:update", delete: "reflas:delete" },
  kas: {
    ambilModal: "kas:ambil-modal",
    transferAntarKasInternal: "kas:transfer-antar-kas-internal",
    transferKeluarNonTbs: "kas:transfer-keluar-non-tbs",
    operasional: "kas:operasional",
    laporanHarianPembukuan: "kas:laporan-harian-pembukuan",
    historyAlokasiModal: "kas:history-alokasi-modal",
    settingsModal: "kas:settings-modal",
    kategoriAlokasiModal: "kas:kategori-alokasi-modal",
    editHistory: "kas:edit-history",
    returnSisa: "kas:return-sisa",
    editRealisasi: "kas:edit-realisasi",
    bukuKas: "kas:buku-kas",
    allocate: "kas:allocate",
  },
  ba: { create: "ba:create", read: "ba:read", reconcile: "ba:reconcile", salahBayar: "ba:salah-bayar" },
  bukuKas: {
    modalRead: "buku-kas:modal-read",
    modalWrite: "buku-kas:modal-write",
    millPaymentsRead: "buku-kas:mill-payments-read",
    millPaymentsWrite: "buku-kas:mill-payments-write",
    utangPiutangRead: "buku-kas:utang-piutang-read",
    utangPiutangWrite: "buku-kas:utang-piutang-write",
    dokumenRead: "buku-kas:dokumen-read",
    dokumenWrite: "buku-kas:dokumen-write",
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
    approve: "report:approve",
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

/** One menu of the permission matrix: its keys in the order the matrix lists them. */
export interface MenuPermissionGroup {
  menuLabel: string;
  description: string;
  slugs: readonly Right[];
}

const crud = (r: CrudRights): Right[] => [r.read, r.create, r.update, r.delete];

/** The permission matrix's menus, in order: the vocabulary of keys an administrator grants. */
export const menuPermissionGroups: readonly MenuPermissionGroup[] = [
  {
    menuLabel: "Master Data",
    description:
      "1:1 dengan submenu: Mill/PKS, PT, Supplier, Harga TBS, Harga Brondolan, Harga Berat Mentah, Bank Account. Masing-masing: Lihat/Buat/Ubah/Hapus.",
    slugs: [
      ...crud(RIGHTS.mill),
      ...crud(RIGHTS.perusahaan),
      ...crud(RIGHTS.supplier),
      ...crud(RIGHTS.hargaTbs),
      ...crud(RIGHTS.hargaBrondolan),
      ...crud(RIGHTS.hargaBeratMentah),
      ...crud(RIGHTS.bankAccount),
    ],
  },
  {
    menuLabel: "Transaksi Reflas",
    description: "1:1 dengan menu: Buat Reflas, Buat Nota, Daftar Reflas/Nota, Approval, Verifikasi Pembayaran Offline",
    slugs: [
      RIGHTS.reflas.create,
      RIGHTS.reflas.read,
      RIGHTS.reflas.update,
      RIGHTS.reflas.delete,
      RIGHTS.nota.create,
      RIGHTS.nota.read,
      RIGHTS.nota.update,
      RIGHTS.nota.approve,
      RIGHTS.nota.pay,
    ],
  },
  {
    menuLabel: "Kas & Modal",
    description:
      "1:1 dengan menu: Ambil Modal, Transfer Antar Kas, Transfer Keluar Non TBS, Operasional, Laporan Harian, Kategori Alokasi, History, Settings Modal.",
    slugs: [
      RIGHTS.kas.ambilModal,
      RIGHTS.kas.transferAntarKasInternal,
      RIGHTS.kas.transferKeluarNonTbs,
      RIGHTS.kas.operasional,
      RIGHTS.kas.laporanHarianPembukuan,
      RIGHTS.kas.kategoriAlokasiModal,
      RIGHTS.kas.historyAlokasiModal,
      RIGHTS.kas.editHistory,
      RIGHTS.kas.returnSisa,
      RIGHTS.kas.editRealisasi,
      RIGHTS.kas.settingsModal,
    ],
  },
  {
    menuLabel: "Berita Acara",
    description: "1:1 dengan menu: Input BA, Pembayaran Mill (Tanpa BA), Rekonsiliasi, Salah Bayar, Approval Laporan (TTD Owner)",
    slugs: [RIGHTS.ba.create, RIGHTS.ba.read, RIGHTS.ba.reconcile, RIGHTS.ba.salahBayar, RIGHTS.report.approve],
  },
  {
    menuLabel: "Buku Kas",
    description: "1:1 dengan menu: Buku Kas, Ringkasan/Modal Awal, Pembayaran Mill, Utang Piutang, Dokumen Penting, Kategori Transaksi",
    slugs: [
      RIGHTS.kas.bukuKas,
      RIGHTS.bukuKas.modalRead,
      RIGHTS.bukuKas.modalWrite,
      RIGHTS.bukuKas.millPaymentsRead,
      RIGHTS.bukuKas.millPaymentsWrite,
      RIGHTS.bukuKas.utangPiutangRead,
      RIGHTS.bukuKas.utangPiutangWrite,
      RIGHTS.bukuKas.dokumenRead,
      RIGHTS.bukuKas.dokumenWrite,
      RIGHTS.pembukuan.kategoriTransaksi,
    ],
  },
  {
    menuLabel: "Laporan",
    description:
      "1:1 dengan submenu: Lap. Reflas & Nota, Lap. Laba per Mill, Tagihan Reflas, Lap. Checklist Pembayaran, Lap. Produksi, Laporan PPN (Pajak dari BA), Faktur Pajak, Pajak Operasional",
    slugs: [
      RIGHTS.report.reflasNota,
      RIGHTS.report.profit,
      RIGHTS.report.tagihanMill,
      RIGHTS.report.checklistPembayaran,
      RIGHTS.report.produksi,
      RIGHTS.report.pajakBa,
      RIGHTS.report.fakturPajak,
      RIGHTS.report.pajakOperasional,
    ],
  },
  { menuLabel: "Pengaturan", description: "User, Role & Permissions, Approval, Profil Perusahaan", slugs: [RIGHTS.user.manage] },
];
