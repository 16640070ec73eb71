// The daily bookkeeping report as the screen and the memo read it: the server computes every
// figure; here they are only picked, added and written. A missing list counts as empty, a
// missing (or null) amount as 0.

export type LaporanRow = Record<string, unknown>;

/** A transfer row with the snake_case spellings some servers send folded in. */
export interface TransferRow {
  relasi: unknown;
  namaRekening: unknown;
  jumlah: number;
  jenisTransfer: unknown;
  tanggalNota: unknown;
  tanggal: unknown;
  keterangan: unknown;
  pelunasanTitipan: unknown;
  buktiFile: string | null;
}

export interface LaporanFigures {
  danaMasuk: LaporanRow[];
  danaKeluarModal: LaporanRow[];
  danaKeluarReflasTunai: LaporanRow[];
  transferKeluarReflas: TransferRow[];
  /** `transferInternal` without the moves between the business's own cash boxes. */
  transferNonTbs: TransferRow[];
  pengeluaranOperasional: LaporanRow[];
  realisasi: LaporanRow[];
  jumlahMasuk: number;
  /** Whether an incoming row is a transfer out, which the JUMLAH MASUK leaves out. */
  masukHasNonTbs: boolean;
  totalModal: number;
  totalTunai: number;
  totalOperasional: number;
  totalTransfer: number;
  totalNonTbs: number;
  saldoKas: number;
  uangYangAda: number;
  selisihKasUtama: number;
  summary: {
    totalDanaMasuk: number;
    totalDanaKeluarModal: number;
    totalDanaKeluarReflasTunai: number;
    totalPengeluaranOperasional: number;
  };
}

export const ASAL_NON_TBS = "Transfer Keluar Non-TBS";
export const ANTAR_KAS_INTERNAL = "Antar kas internal";
export const DASH = "—";

const record = (v: unknown): LaporanRow => (typeof v === "object" && v !== null && !Array.isArray(v) ? (v as LaporanRow) : {});
const rows = (v: unknown): LaporanRow[] => (Array.isArray(v) ? v.map(record) : []);
const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
/** A JSON amount, 0 when missing, null or not a number. */
export const amount = (v: unknown): number => (isNum(v) ? v : 0);
const present = (v: unknown) => v !== undefined && v !== null;
const firstPresent = (...vs: unknown[]) => vs.find(present) ?? null;
const firstAmount = (...vs: unknown[]) => vs.find(isNum) ?? 0;
const sum = (list: readonly LaporanRow[] | readonly TransferRow[], key: string) =>
  list.reduce((acc, r) => acc + amount((r as Record<string, unknown>)[key]), 0);

export function transferRow(raw: LaporanRow): TransferRow {
  const bukti = firstPresent(raw.buktiFile, raw.bukti_file, raw.bukti);
  return {
    relasi: raw.relasi,
    namaRekening: firstPresent(raw.namaRekening, raw.nama_rekening),
    jumlah: amount(raw.jumlah),
    jenisTransfer: firstPresent(raw.jenisTransfer, raw.jenis_transfer),
    tanggalNota: raw.tanggalNota,
    tanggal: raw.tanggal,
    keterangan: raw.keterangan,
    pelunasanTitipan: raw.pelunasanTitipan,
    buktiFile: typeof bukti === "string" && bukti.trim() !== "" ? bukti : null,
  };
}

/** A realisation of a designated category: by its flag, or by its note when the flag is no boolean. */
export function isDefaultRealisasi(row: LaporanRow): boolean {
  if (typeof row.isDefaultKategori === "boolean") return row.isDefaultKategori;
  return typeof row.keterangan === "string" && row.keterangan.toLowerCase().includes("realisasi default");
}

export function laporanFigures(report: unknown): LaporanFigures {
  const r = record(report);
  const s = record(r.summary);
  const danaMasuk = rows(r.danaMasuk);
  const danaKeluarModal = rows(r.danaKeluarModal);
  const danaKeluarReflasTunai = rows(r.danaKeluarReflasTunai);
  const transferKeluarReflas = rows(r.transferKeluarReflas).map(transferRow);
  const transferNonTbs = rows(r.transferInternal)
    .map(transferRow)
    .filter((t) => t.jenisTransfer !== ANTAR_KAS_INTERNAL);
  const pengeluaranOperasional = rows(r.pengeluaranOperasional);
  const realisasi = rows(r.realisasi);
  const modalMasuk = danaMasuk.filter((m) => m.asalDana !== ASAL_NON_TBS);
  return {
    danaMasuk,
    danaKeluarModal,
    danaKeluarReflasTunai,
    transferKeluarReflas,
    transferNonTbs,
    pengeluaranOperasional,
    realisasi,
    jumlahMasuk: sum(modalMasuk, "jumlah"),
    masukHasNonTbs: modalMasuk.length !== danaMasuk.length,
    totalModal: sum(danaKeluarModal, "jumlahDibayar"),
    totalTunai: sum(danaKeluarReflasTunai, "jumlahDibayar"),
    totalOperasional: sum(pengeluaranOperasional, "jumlah"),
    totalTransfer: sum(transferKeluarReflas, "jumlah"),
    totalNonTbs: sum(transferNonTbs, "jumlah"),
    saldoKas: firstAmount(s.saldoKas, s.akumulasiA),
    uangYangAda: firstAmount(s.jumlahUangYangAda, s.saldoKas, s.akumulasiA),
    selisihKasUtama: realisasi.length > 0 ? sum(realisasi.filter(isDefaultRealisasi), "selisih") : amount(s.akumulasiB),
    summary: {
      totalDanaMasuk: amount(s.totalDanaMasuk),
      totalDanaKeluarModal: amount(s.totalDanaKeluarModal),
      totalDanaKeluarReflasTunai: amount(s.totalDanaKeluarReflasTunai),
      totalPengeluaranOperasional: amount(s.totalPengeluaranOperasional),
    },
  };
}

// Halves away from zero (Intl's default); a value that rounds to zero never reads "-0".
const amountFormat = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0, signDisplay: "negative" });

/** A report amount: Indonesian grouping, whole rupiah, no currency sign (1500000 → 1.500.000). */
export function formatLaporanAmount(v: unknown): string {
  return amountFormat.format(amount(v));
}

/** A text cell: the value, or "—" when it is missing or blank. */
export function cellText(v: unknown): string {
  if (typeof v === "number" && Number.isFinite(v)) return String(v);
  return typeof v === "string" && v.trim() !== "" ? v : DASH;
}

/** A memo date cell: the first ten characters read as yyyy-mm-dd, written dd/mm/yyyy; else "—". */
export function memoDate(v: unknown): string {
  if (typeof v !== "string") return DASH;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(v.trim().slice(0, 10));
  return m ? `${m[3]}/${m[2]}/${m[1]}` : DASH;
}

/** The debtor names the memo prints: the text trimmed, "-" when nothing is left. */
export function debiturPrinted(text: string | null | undefined): string {
  const t = (text ?? "").trim();
  return t === "" ? "-" : t;
}

/** A row's number: its `no` when the server gave one, else its place from 1. */
export const rowNo = (row: LaporanRow, index: number): string => (present(row.no) && cellText(row.no) !== DASH ? cellText(row.no) : String(index + 1));
