import { queryOptions } from "@tanstack/react-query";
import { readRestReply, restFetch, toQueryString } from "@/lib/rest";

// The month's bookkeeping as the server works it out: read straight from the server with the
// session's token, nothing kept on the device.

export interface Ringkasan {
  modalPeriode: { totalAsetNonKas: number; asetNonKas: unknown[] };
  arusKas: { countTransaksi: number; totalMasuk: number; totalKeluar: number; bersih: number };
  utangPiutang: {
    utang: Outstanding;
    piutang: Outstanding;
    jatuhTempoSegera: { id: string; pihakNama: string; jenis: string; nominalSisa: number; jatuhTempo: string | null }[];
  };
  dokumen: { perKategori?: Record<string, number>; recent: { id: string; nama: string; kategori: string }[] };
}

export interface Outstanding {
  totalOutstanding: number;
  countAktif: number;
  countLunas: number;
}

export interface LabaRugiFigures {
  pendapatan: number;
  hpp: number;
  labaKotor: number;
  opex: number;
  labaBersih: number;
}

export interface LabaRugi extends Partial<LabaRugiFigures> {
  periode?: string;
  cash?: LabaRugiFigures;
  akrual?: LabaRugiFigures;
  rincian?: { countBaSelesai?: number; pendapatanAkrualTotalTagihan?: number };
}

export interface Section {
  masuk: number;
  keluar: number;
  bersih: number;
}

export interface ArusKas {
  periode?: string;
  operasi: { masuk: { uangMillManual: number; uangMillBa: number }; keluar: { pembayaranNota: number; pengeluaranOperasional: number }; bersih: number };
  investasi: Section;
  pendanaan: { masuk: { modalMasuk: number }; bersih: number };
  lainnya: Section;
  total: Section;
}

export type BucketKey = "0_30" | "31_60" | "61_90" | "90_plus";

export type AgingSide = { totalOutstanding: number; countAktif: number } & Record<BucketKey, { count: number; total: number }>;

export interface Aging {
  asOf: string;
  utang: AgingSide;
  piutang: AgingSide;
  items: { id: string; pihakNama: string; jenis: string; pihakType: string; umurHari: number; bucket: BucketKey; nominalSisa: number }[];
}

export interface Neraca {
  periode?: string;
  asOf?: string;
  selisih: number;
  aset: { kas: number; bank: number; asetLainnya: number; piutang: number; total: number };
  kewajiban: { utang: number; total: number };
  modal: { modalAwal: number; setoranModal: number; labaPeriode: number; total: number };
  rincian?: { kasTunaiAwal: number; arusBersih: number; bank?: { bankNama: string; nominal: number }[]; asetLainnya?: { nama: string; nominal: number }[] };
}

export interface AnggapLunas {
  count: number;
  totalSelisih: number;
  toleransi: number;
  items: { notaId: string; tanggalNota: string | null; noNota: string | null; supplier: string | null; tagihan: number; dibayar: number; selisih: number }[];
}

interface Listed<T> {
  total: number;
  count: number;
  items: T[];
}

export interface LabaRugiRincian {
  hpp: Listed<{ tanggal: string; noNota: string | null; supplier: string | null; metode: string | null; jumlah: number }>;
  opex: Listed<{ tanggal: string; keterangan: string | null; metode: string | null; jumlah: number }>;
  pendapatanAkrual: { totalDpp: number; count: number; items: { beritaAcaraId: string; periodeAwal: string; periodeAkhir: string; mill: string | null; dpp: number; totalTagihan: number }[] };
}

export interface ArusKasRincian {
  masuk: {
    modal: Listed<{ tanggal: string; keterangan: string | null; jumlah: number }>;
    mill: Listed<{ tanggal: string; mill: string | null; jumlah: number }>;
  };
  keluar: { total: number; items: { tanggal: string; jenis: string; keterangan: string | null; metode: string | null; jumlah: number }[] };
}

async function read<T>(path: string, query?: Record<string, string | undefined>): Promise<T> {
  return readRestReply<T>(await restFetch(`${path}${toQueryString(query)}`));
}

export const bukuKasReportService = {
  get: (periode?: string) => read<Ringkasan>("/buku-kas/ringkasan", { periode }),
  getLabaRugi: (periode?: string) => read<LabaRugi>("/buku-kas/laba-rugi", { periode }),
  getLabaRugiRincian: (periode?: string) => read<LabaRugiRincian>("/buku-kas/laba-rugi/rincian", { periode }),
  getArusKas: (periode?: string) => read<ArusKas>("/buku-kas/arus-kas", { periode }),
  getArusKasRincian: (periode?: string) => read<ArusKasRincian>("/buku-kas/arus-kas/rincian", { periode }),
  getNeraca: (periode?: string) => read<Neraca>("/buku-kas/neraca", { periode }),
  getAnggapLunas: (periode?: string) => read<AnggapLunas>("/buku-kas/anggap-lunas", { periode }),
  getAging: (asOf: string) => read<Aging>("/buku-kas/aging", { as_of: asOf }),
  listPeriodeAvailable: () => read<string[]>("/buku-kas/periode-available"),
};

// The summary's entries; the asset screen reloads the summary's and the balance sheet's after
// its writes.
export const REPORT_KEYS = {
  periodeAvailable: ["buku-kas-periode-available"],
  ringkasan: ["buku-kas-ringkasan"],
  labaRugi: ["buku-kas-laba-rugi"],
  arusKas: ["buku-kas-arus-kas"],
  aging: ["buku-kas-aging"],
  neraca: ["buku-kas-neraca"],
  anggapLunas: ["buku-kas-anggap-lunas"],
} as const;

export const reportQueries = {
  periodeAvailable: () => queryOptions({ queryKey: REPORT_KEYS.periodeAvailable, queryFn: bukuKasReportService.listPeriodeAvailable }),
  ringkasan: (p: string) => queryOptions({ queryKey: [...REPORT_KEYS.ringkasan, p], queryFn: () => bukuKasReportService.get(p) }),
  labaRugi: (p: string) => queryOptions({ queryKey: [...REPORT_KEYS.labaRugi, p], queryFn: () => bukuKasReportService.getLabaRugi(p) }),
  arusKas: (p: string) => queryOptions({ queryKey: [...REPORT_KEYS.arusKas, p], queryFn: () => bukuKasReportService.getArusKas(p) }),
  aging: (asOf: string) => queryOptions({ queryKey: [...REPORT_KEYS.aging, asOf], queryFn: () => bukuKasReportService.getAging(asOf) }),
  neraca: (p: string) => queryOptions({ queryKey: [...REPORT_KEYS.neraca, p], queryFn: () => bukuKasReportService.getNeraca(p) }),
  anggapLunas: (p: string) => queryOptions({ queryKey: [...REPORT_KEYS.anggapLunas, p], queryFn: () => bukuKasReportService.getAnggapLunas(p) }),
};

// The detail windows' own entries: a window has a cache of its own.
export const detailQueries = {
  neraca: (p?: string) => queryOptions({ queryKey: ["neraca", p ?? null], queryFn: () => bukuKasReportService.getNeraca(p) }),
  arusKas: (p?: string) => queryOptions({ queryKey: ["arus-kas", p ?? null], queryFn: () => bukuKasReportService.getArusKas(p) }),
  labaRugiRincian: (p?: string) =>
    queryOptions({ queryKey: ["laba-rugi-rincian", p ?? null], queryFn: () => bukuKasReportService.getLabaRugiRincian(p) }),
  arusKasRincian: (p?: string) =>
    queryOptions({ queryKey: ["arus-kas-rincian", p ?? null], queryFn: () => bukuKasReportService.getArusKasRincian(p) }),
  anggapLunas: (p?: string) =>
    queryOptions({ queryKey: ["anggap-lunas-rincian", p ?? null], queryFn: () => bukuKasReportService.getAnggapLunas(p) }),
};
