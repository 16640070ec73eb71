import { invoke, type CommandArgs, type CommandName, type CommandResults } from "@/shell";
import { asList } from "@/lib/records";

// The cash book's commands as the screens call them: the forms' camelCase values become the
// commands' snake_case `args`, and an empty text goes as null.

/** A cash account as `get_kas` lists it: one per allocation category, `sisa` its balance. */
export interface KasEntry {
  id: string;
  nama?: string;
  sisa?: number;
  [key: string]: unknown;
}

export interface AmbilModalValues {
  tanggal: string;
  jumlah: number;
  bankAccountId?: string | null;
  keterangan?: string | null;
  bukti?: string | null;
  createdBy: string;
}

export interface TransferKasValues {
  tanggal: string;
  dariKategoriAlokasiModalId: string;
  keKategoriAlokasiModalId: string;
  jumlah: number;
  keterangan?: string | null;
  bukti?: string | null;
  createdBy: string;
}

export interface PengeluaranOperasionalValues {
  tanggal: string;
  kategori: string;
  kategoriTransaksiId?: string | null;
  metodeBayar?: string | null;
  jumlah: number;
  keterangan?: string | null;
  bukti?: string | null;
  createdBy: string;
}

export interface TransferInternalValues {
  tanggal: string;
  jumlah: number;
  namaRelasi?: string | null;
  namaRekening?: string | null;
  companyBankAccountId: string;
  keterangan?: string | null;
  bukti?: string | null;
  titipDanaSupplierId?: string | null;
}

export interface TambahRealisasiValues {
  tanggal: string;
  kategoriAlokasiModalId: string;
  modalNyata?: number | null;
  uangTerpakai?: number | null;
  ignoreKoreksi?: boolean;
  keterangan?: string | null;
}

export interface UpdateRealisasiValues {
  id: string;
  modalNyata?: number | null;
  ignoreKoreksi?: boolean | null;
  keterangan?: string | null;
}

/** The answer of a blocking check: only `canTransact` false blocks the day. */
export interface TutupBukuBlocking {
  canTransact?: boolean;
  message?: string;
  [key: string]: unknown;
}

export interface RekapKasEntry {
  kasId?: string;
  nama?: string;
  saldoAwal: number;
  debit: number;
  kredit: number;
  saldoAkhir: number;
  transaksi: unknown[];
}

export interface RekapSaldoHarian {
  tanggal?: string;
  modalMasuk: unknown[];
  kas: RekapKasEntry[];
  totalSaldo: number;
  totalSaldoAwal?: number;
  yangTerpakai?: number;
}

/** An empty or missing text as null; anything else as it is. */
export const textOrNull = (v: string | null | undefined): string | null => (v === undefined || v === null || v === "" ? null : v);

type Obj = Record<string, unknown>;
const obj = (v: unknown): Obj => (typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Obj) : {});
// "else": the first alternative counts when it is there and not 0, not empty and not null.
const given = (v: unknown) => v !== undefined && v !== null && v !== 0 && v !== "" && !(Array.isArray(v) && v.length === 0);
const first = (...vs: unknown[]): unknown => vs.find(given) ?? vs.find((v) => v !== undefined && v !== null);
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const optNum = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const optText = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
// A member "when present (also 0)": its own value whenever it is a number.
const ownOr = (own: unknown, other: unknown): number => (typeof own === "number" ? num(own) : num(other));

/** The daily summary in the shape the screens read, whichever names the server used. */
export function reshapeRekapSaldoHarian(answer: unknown): RekapSaldoHarian {
  const a = obj(answer);
  const kas = list(first(a.kas, a.kategoriAlokasiModal)).map((raw): RekapKasEntry => {
    const e = obj(raw);
    return {
      kasId: optText(first(e.kasId, e.kategoriAlokasiModalId)),
      nama: optText(first(e.kasNama, e.nama)),
      saldoAwal: num(first(e.saldoAwal, e.sisaAwal)),
      debit: ownOr(e.debit, e.totalDebit),
      kredit: ownOr(e.kredit, e.totalKredit),
      saldoAkhir: num(first(e.saldoAkhir, e.sisaAkhir)),
      transaksi: list(e.transaksi),
    };
  });
  return {
    tanggal: optText(a.tanggal),
    modalMasuk: list(a.modalMasuk),
    kas,
    totalSaldo: typeof a.totalSaldo === "number" ? num(a.totalSaldo) : num(first(a.totalSaldoAkhir, a.totalSisa)),
    totalSaldoAwal: optNum(a.totalSaldoAwal),
    yangTerpakai: optNum(a.yangTerpakai),
  };
}

// The commands take null wherever a key is optional ("not given"), the typed list only absence.
type Nullable<T> = { [K in keyof T]: undefined extends T[K] ? T[K] | null : T[K] extends object ? Nullable<T[K]> : T[K] };
function send<C extends CommandName>(cmd: C, args: Nullable<CommandArgs[C]>): Promise<CommandResults[C]> {
  return (invoke as (c: C, a: unknown) => Promise<CommandResults[C]>)(cmd, args);
}

const nonZeroOrNull = (v: number | null | undefined) => (v === undefined || v === null || v === 0 ? null : v);

export const kasService = {
  async getKas(): Promise<KasEntry[]> {
    return asList<KasEntry>(await send("get_kas", { id: null, filters: null }));
  },
  async getKasById(id: string): Promise<KasEntry> {
    const rows = asList<KasEntry>(await send("get_kas", { id, filters: null }));
    if (rows.length === 0) throw new Error("Kas not found");
    return rows[0]!;
  },
  ambilModal(v: AmbilModalValues, key?: string) {
    return send("ambil_modal", {
      ...(key ? { idempotencyKey: key } : {}),
      args: {
        tanggal: v.tanggal,
        jumlah: v.jumlah,
        bank_account_id: textOrNull(v.bankAccountId),
        keterangan: textOrNull(v.keterangan),
        bukti: textOrNull(v.bukti),
        created_by: v.createdBy,
      },
    });
  },
  transferKas(v: TransferKasValues, key?: string) {
    return send("transfer_kas", {
      ...(key ? { idempotencyKey: key } : {}),
      args: {
        tanggal: v.tanggal,
        dari_kategori_alokasi_modal_id: v.dariKategoriAlokasiModalId,
        ke_kategori_alokasi_modal_id: v.keKategoriAlokasiModalId,
        jumlah: v.jumlah,
        keterangan: textOrNull(v.keterangan),
        bukti: textOrNull(v.bukti),
        created_by: v.createdBy,
      },
    });
  },
  pengeluaranOperasional(v: PengeluaranOperasionalValues, key?: string) {
    return send("pengeluaran_operasional", {
      ...(key ? { idempotencyKey: key } : {}),
      args: {
        tanggal: v.tanggal,
        kategori: v.kategori,
        kategori_transaksi_id: textOrNull(v.kategoriTransaksiId),
        metode_bayar: textOrNull(v.metodeBayar) ?? "cash",
        jumlah: v.jumlah,
        keterangan: textOrNull(v.keterangan),
        bukti: textOrNull(v.bukti),
        created_by: v.createdBy,
      },
    });
  },
  transferInternal(v: TransferInternalValues, key?: string) {
    return send("transfer_internal", {
      ...(key ? { idempotencyKey: key } : {}),
      args: {
        tanggal: v.tanggal,
        jumlah: v.jumlah,
        nama_relasi: textOrNull(v.namaRelasi),
        nama_rekening: textOrNull(v.namaRekening),
        company_bank_account_id: v.companyBankAccountId,
        keterangan: textOrNull(v.keterangan),
        bukti: textOrNull(v.bukti),
        titip_dana_supplier_id: textOrNull(v.titipDanaSupplierId),
      },
    });
  },
  tambahRealisasi(v: TambahRealisasiValues, key?: string) {
    return send("tambah_realisasi", {
      ...(key ? { idempotencyKey: key } : {}),
      args: {
        tanggal: v.tanggal,
        kategori_alokasi_modal_id: v.kategoriAlokasiModalId,
        modal_nyata: v.modalNyata ?? null,
        uang_terpakai: v.uangTerpakai ?? null,
        ignore_koreksi: v.ignoreKoreksi ?? false,
        keterangan: textOrNull(v.keterangan),
      },
    });
  },
  updateRealisasi(v: UpdateRealisasiValues) {
    return send("update_realisasi", {
      id: v.id,
      args: { modal_nyata: v.modalNyata ?? null, ignore_koreksi: v.ignoreKoreksi ?? null, keterangan: textOrNull(v.keterangan) },
    });
  },
  async getRekapSaldoHarian(tanggal: string): Promise<RekapSaldoHarian> {
    return reshapeRekapSaldoHarian(await invoke("get_rekap_saldo_harian", { tanggal }));
  },
  calculateSaldoAfter(saldo: number, debit?: number | null, kredit?: number | null) {
    return send("calculate_saldo_after", { saldoSekarang: saldo, debit: nonZeroOrNull(debit), kredit: nonZeroOrNull(kredit) });
  },
  validateSaldoCukup(saldo: number, jumlah: number) {
    return invoke("validate_saldo_cukup", { saldoSekarang: saldo, jumlahKeluar: jumlah });
  },
  getTotalSisaModal() {
    return invoke("get_total_sisa_modal");
  },
  getLaporanHarianPembukuan(tanggal: string) {
    return invoke("get_laporan_harian_pembukuan", { tanggal });
  },
  tutupBuku(tanggal: string) {
    return invoke("tutup_buku", { args: { tanggal } });
  },
  getTutupBukuStatus(tanggal: string) {
    return invoke("get_tutup_buku_status", { tanggal });
  },
  async getTutupBukuBlocking(tanggal: string): Promise<TutupBukuBlocking | null> {
    const answer = await invoke("get_tutup_buku_blocking", { tanggal });
    return typeof answer === "object" && answer !== null ? (answer as TutupBukuBlocking) : null;
  },
};

/** Only an answer whose `canTransact` is exactly false blocks; loading, failed or missing do not. */
export function isDayBlocked(answer: TutupBukuBlocking | null | undefined): boolean {
  return answer?.canTransact === false;
}
