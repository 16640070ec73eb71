import { hargaTables, type HargaService } from "@/entities/harga/api";
import { millKeys } from "@/entities/mill/api";
import { RIGHTS, type CrudRights } from "@/lib/rights";
import type { MasterType } from "@/entities/data-health/api";
import { errorTextOrMessage, getErrorMessage, messageOnly } from "../../lib/errors";

/** What sets one price screen apart from the other two. */
export interface HargaScreen {
  service: HargaService;
  rights: CrudRights;
  /** Names the screen's saved filters and its list's timing mark. */
  queryKey: string;
  invalidates: readonly (readonly string[])[];
  millFilters: { isActive: true; limit: 1000 } | null;
  banner: { type: MasterType; label: string };
  title: string;
  subtitle: string;
  help: { title: string; apaIni: string; caraPakai: string[]; tips: string };
  addLabel: string;
  dialogTitle: { create: string; edit: string };
  dialogDescription: { create: string; edit: string };
  kontrakLabel: string;
  supplierLabel: string;
  kontrakHelp?: string;
  supplierHelp?: string;
  placeholders: { kontrak: string; supplier: string };
  /** Key presses other than digits and editing keys are dropped (else only the edit is checked). */
  filterKeys: boolean;
  /** Label and small-margin warning; without them the box is always green. */
  marginWarning: boolean;
  toasts: { created: string; updated: string; deleted: string };
  fallbacks: { create: string; update: string; delete: string };
  errorText: (error: unknown, fallback: string) => string;
  confirmTitle: string;
  confirmLead: string;
  pageLogTag?: string;
}

const CARA_PAKAI_FIRST = "Tambah baris: pilih mill, tanggal berlaku, isi harga.";
const TIPS = "Jangan edit baris lama untuk mengubah harga periode baru; selalu tambah baris baru biar histori tetap benar.";

export const HARGA_TBS: HargaScreen = {
  service: hargaTables.tbs,
  rights: RIGHTS.hargaTbs,
  queryKey: "hargaTbs",
  // The mill list shows the TBS contract price in force.
  invalidates: [hargaTables.tbs.keys.all, millKeys.all],
  millFilters: { isActive: true, limit: 1000 },
  banner: { type: "harga_tbs", label: "Harga TBS" },
  title: "Master Data - Harga TBS",
  subtitle: "Kelola harga TBS per Mill per tanggal",
  help: {
    title: "Tentang Harga TBS",
    apaIni: "Master harga TBS per mill per tanggal (snapshot per-periode). Tiap baris = harga yang berlaku sejak tanggalnya sampai ada baris baru yang lebih baru.",
    caraPakai: [
      CARA_PAKAI_FIRST,
      "Saat transaksi, harga otomatis diambil dari baris yang berlaku di tanggal itu.",
      "Harga naik/turun? Tambah baris baru — yang lama tetap tersimpan untuk transaksi lama.",
    ],
    tips: TIPS,
  },
  addLabel: "Tambah Harga TBS",
  dialogTitle: { create: "Tambah Harga TBS Baru", edit: "Edit Harga TBS" },
  dialogDescription: {
    create: "Set harga TBS untuk Mill tertentu pada tanggal tertentu. Setiap perubahan harga akan membuat record baru (history tersimpan).",
    edit: "Ubah harga TBS untuk Mill dan tanggal ini.",
  },
  kontrakLabel: "Harga Kontrak (Mill → CV. ORVI VARLO)",
  supplierLabel: "Harga Ke Relasi (CV. ORVI VARLO → Supplier)",
  kontrakHelp: "Harga TBS dari Mill ke CV. ORVI VARLO. Bilangan bulat saja.",
  supplierHelp:
    "Harga TBS dari CV. ORVI VARLO ke Supplier. Biasanya lebih kecil dari Harga Kontrak (ada margin untuk CV. ORVI VARLO). Bilangan bulat saja.",
  placeholders: { kontrak: "Contoh: 3500", supplier: "Contoh: 3500" },
  filterKeys: true,
  marginWarning: true,
  toasts: { created: "Harga TBS berhasil ditambahkan", updated: "Harga TBS berhasil diubah", deleted: "Harga TBS berhasil dihapus" },
  fallbacks: { create: "Gagal menambahkan harga TBS", update: "Gagal mengubah harga TBS", delete: "Gagal menghapus harga TBS" },
  errorText: errorTextOrMessage,
  confirmTitle: "Hapus Harga TBS?",
  confirmLead: "Apakah Anda yakin ingin menghapus harga TBS untuk",
  pageLogTag: "[HARGA-TBS-PAGE]",
};

export const HARGA_BRONDOLAN: HargaScreen = {
  ...HARGA_TBS,
  service: hargaTables.brondolan,
  rights: RIGHTS.hargaBrondolan,
  queryKey: "hargaBrondolan",
  invalidates: [hargaTables.brondolan.keys.all, millKeys.all],
  millFilters: null,
  banner: { type: "harga_brondolan", label: "Harga Brondolan" },
  title: "Master Data - Harga Brondolan",
  subtitle: "Kelola harga Brondolan per Mill per tanggal",
  help: {
    title: "Tentang Harga Brondolan",
    apaIni:
      "Master harga Brondolan per mill per tanggal (snapshot per-periode). Tiap baris = harga yang berlaku sejak tanggalnya sampai ada baris baru yang lebih baru.",
    caraPakai: [
      CARA_PAKAI_FIRST,
      "Saat transaksi, harga otomatis diambil dari baris yang berlaku di tanggal itu.",
      "Harga berubah? Tambah baris baru — yang lama tetap tersimpan untuk transaksi lama.",
    ],
    tips: TIPS,
  },
  addLabel: "Tambah Harga Brondolan",
  dialogTitle: { create: "Tambah Harga Brondolan Baru", edit: "Edit Harga Brondolan" },
  dialogDescription: {
    create: "Set harga Brondolan untuk Mill tertentu pada tanggal tertentu. Setiap perubahan harga akan membuat record baru (history tersimpan).",
    edit: "Ubah harga Brondolan untuk Mill dan tanggal ini.",
  },
  kontrakHelp: "Harga Brondolan dari Mill ke CV. ORVI VARLO. Bilangan bulat saja.",
  supplierHelp:
    "Harga Brondolan dari CV. ORVI VARLO ke Supplier. Biasanya lebih kecil dari Harga Kontrak (ada margin untuk CV. ORVI VARLO). Bilangan bulat saja.",
  toasts: {
    created: "Harga Brondolan berhasil ditambahkan",
    updated: "Harga Brondolan berhasil diubah",
    deleted: "Harga Brondolan berhasil dihapus",
  },
  fallbacks: {
    create: "Gagal menambahkan harga Brondolan",
    update: "Gagal mengubah harga Brondolan",
    delete: "Gagal menghapus harga Brondolan",
  },
  errorText: getErrorMessage,
  confirmTitle: "Hapus Harga Brondolan?",
  confirmLead: "Apakah Anda yakin ingin menghapus harga Brondolan untuk",
  pageLogTag: "[HARGA-BRONDOLAN-PAGE]",
};

export const HARGA_BERAT_MENTAH: HargaScreen = {
  ...HARGA_TBS,
  service: hargaTables.beratMentah,
  rights: RIGHTS.hargaBeratMentah,
  queryKey: "hargaBeratMentah",
  invalidates: [hargaTables.beratMentah.keys.all],
  millFilters: null,
  banner: { type: "harga_berat_mentah", label: "Harga Berat Mentah" },
  title: "Master Data - Harga Berat Mentah",
  subtitle: "Kelola harga berat mentah per Mill per tanggal (untuk kalkulasi nilai reflas TBS)",
  help: {
    title: "Tentang Harga Berat Mentah",
    apaIni:
      "Master harga berat mentah per mill per tanggal, dipakai untuk menghitung nilai reflas TBS. Snapshot per-periode seperti Harga TBS.",
    caraPakai: [
      CARA_PAKAI_FIRST,
      "Saat hitung reflas, harga otomatis diambil dari baris yang berlaku di tanggal itu.",
      "Harga berubah? Tambah baris baru — yang lama tetap dipakai untuk reflas lama.",
    ],
    tips: "Kalau nilai reflas terasa salah, cek dulu harga berat mentah pada periode reflas itu sudah ada & benar.",
  },
  addLabel: "Tambah Harga Berat Mentah",
  dialogTitle: { create: "Tambah Harga Berat Mentah Baru", edit: "Edit Harga Berat Mentah" },
  dialogDescription: {
    create: "Set harga berat mentah per kg untuk kalkulasi nilai reflas TBS.",
    edit: "Ubah harga berat mentah untuk Mill dan tanggal ini.",
  },
  kontrakLabel: "Harga Kontrak (Rp/kg)",
  supplierLabel: "Harga Ke Relasi (Rp/kg)",
  kontrakHelp: undefined,
  supplierHelp: undefined,
  placeholders: { kontrak: "3500", supplier: "3400" },
  filterKeys: false,
  marginWarning: false,
  toasts: {
    created: "Harga Berat Mentah berhasil ditambahkan",
    updated: "Harga Berat Mentah berhasil diubah",
    deleted: "Harga Berat Mentah berhasil dihapus",
  },
  fallbacks: {
    create: "Gagal menambahkan Harga Berat Mentah",
    update: "Gagal mengubah Harga Berat Mentah",
    delete: "Gagal menghapus Harga Berat Mentah",
  },
  errorText: messageOnly,
  confirmTitle: "Hapus Harga Berat Mentah?",
  confirmLead: "Apakah Anda yakin ingin menghapus harga berat mentah untuk",
  pageLogTag: undefined,
};
