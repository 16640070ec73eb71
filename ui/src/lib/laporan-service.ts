// The report service every report screen loads through. Some reports are asked of the server
// first (with the signed-in user's token) and fall back to the back end's local report; some come
// only from the local store, some only from the server. The local reads are the reports
// feature's commands, registered at page start (shared code calls no command).
import { apiUrl } from "@/lib/errors";
import { getLaporanChecklistPembayaran, getTagihanMill, getTagihanMillRincian } from "@/lib/laporan-billing";
import { millReportReads } from "@/lib/laporan-mill-reports";
import { laporanPajakService } from "@/lib/laporan-pajak";
import { isSessionExpiredError } from "@/lib/query-client";
import { readRestBody, restGet, toQueryString } from "@/lib/rest";
import { CallError } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";

// ---- the reports' shapes ----

export interface ReflasNotaSummary {
  totalReflas: number;
  totalNota: number;
  totalNetto: number;
  totalNilaiReflas: number;
  totalNilaiNota: number;
  totalPembayaran: number;
  totalSisaBelumBayar: number;
}

export interface ReflasNotaReflasRow {
  id: string;
  noReflas: string | null;
  tanggalReflas: string | null;
  millKode: string;
  millNama: string;
  supplierNama: string;
  netto: number;
  nilaiReflas: number;
  status: string | null;
  noNota: string | null;
  tanggalNota: string | null;
}

export interface ReflasNotaNotaRow {
  id: string;
  noNota: string | null;
  tanggalNota: string | null;
  supplier: { id: string; nama: string };
  totalNilaiReflas: number;
  totalPotongan: number;
  totalHarusBayar: number;
  totalTerbayar: number;
  sisaBelumBayar: number;
  status: string | null;
}

export interface LaporanReflasNota {
  summary: ReflasNotaSummary;
  detail: { reflas: ReflasNotaReflasRow[]; notas: ReflasNotaNotaRow[] };
}

export interface LabaBreakdownRow {
  hargaKontrak: number;
  totalNetto: number;
  jumlahReflas: number;
  totalNilaiReflas: number;
  marginPerKg: number;
  totalLaba: number;
}

export interface LabaMillRow {
  millId: string | null;
  millKode: string | null;
  millNama: string | null;
  totalNetto: number;
  hargaKontrak: number;
  hargaSupplier: number;
  marginPerKg: number;
  totalLaba: number;
  breakdown: LabaBreakdownRow[];
}

export interface LaporanLaba {
  periode: { dari: string; sampai: string };
  grandTotalLaba: number;
  perMill: LabaMillRow[];
}

export interface KreditRow {
  id: string;
  tanggalKredit: string | null;
  jenisKredit: string | null;
  nilaiAwal: number;
  totalTerpotong: number;
  sisa: number;
  status: string | null;
}

export interface KreditSupplierRow {
  supplierId: string;
  supplierNama: string | null;
  totalNilaiAwal: number;
  totalTerpotong: number;
  sisaHutang: number;
  kredits: KreditRow[];
}

export interface LaporanKredit {
  grandTotalPiutang: number;
  perSupplier: KreditSupplierRow[];
}

// ---- parameters ----

export interface ReflasNotaParams {
  tanggalFrom?: string;
  tanggalTo?: string;
  millId?: string;
  supplierId?: string;
  status?: string;
}

export interface LabaParams {
  tanggalFrom?: string;
  tanggalTo?: string;
  millId?: string;
}

export interface KreditParams {
  supplierId?: string;
  status?: string;
}

export interface PembayaranMillParams {
  tanggalFrom?: string;
  tanggalTo?: string;
  millId?: string;
  status?: string;
}

// ---- the local reads (the back end's commands over the local store) ----

/** The local reports; each takes only the filters that are present, or none at all. */
export interface LaporanLocalReads {
  getLaporanHarian(args: { tanggal: string }): Promise<unknown>;
  getLaporanReflasNota(args?: ReflasNotaParams): Promise<unknown>;
  getLaporanLaba(args?: LabaParams): Promise<unknown>;
  getLaporanKredit(args?: KreditParams): Promise<unknown>;
  getLaporanPembayaranMill(args?: PembayaranMillParams): Promise<unknown>;
}

let localReads: LaporanLocalReads | null = null;

export function setLaporanLocalReads(reads: LaporanLocalReads): void {
  localReads = reads;
}

function local(): LaporanLocalReads {
  if (!localReads) throw new Error("Laporan lokal tidak tersedia di jendela ini");
  return localReads;
}

/** The filters that hold a value, or nothing when none does (the local commands' `args`). */
export function presentFilters<T extends object>(params: T | undefined): T | undefined {
  if (!params) return undefined;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(params)) if (v !== undefined && v !== null && v !== "") out[k] = v;
  return Object.keys(out).length > 0 ? (out as T) : undefined;
}

// ---- the server step ----

const TAG = "[LAPORAN-SERVICE]";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** True while the session holds a server token (an offline sign-in holds none). */
export function holdsServerToken(): boolean {
  const token = useAuthStore.getState().token;
  return !!token && token !== "OFFLINE";
}

/**
 * The `data` of a server reply. A status outside 200–299 throws the reply's `error.message`,
 * else its `message`, else `fallback`; a reply without `data` throws `missing`.
 */
export async function readLaporanReply(reply: Response, fallback: string, missing: string): Promise<unknown> {
  let body: Record<string, unknown> | unknown[];
  try {
    body = await readRestBody(reply);
  } catch (error) {
    if (!(error instanceof CallError)) throw error;
    console.warn(TAG, `HTTP ${reply.status}`);
    // A bare status says nothing to the user: the report's own words, the kind kept.
    throw /^HTTP \d+$/.test(error.message) ? new CallError(fallback, error.kind) : error;
  }
  if (!isObject(body) || body.data === undefined || body.data === null) throw new Error(missing);
  return body.data;
}

/** GET of a report path with the query members that hold a value, in the given order. */
export async function getLaporan(
  path: string,
  query: Record<string, string | number | boolean | null | undefined>,
  fallback: string,
  missing: string,
): Promise<unknown> {
  return readLaporanReply(await restGet(apiUrl(`${path}${toQueryString(query)}`)), fallback, missing);
}

/**
 * The server's answer, else the local one. An ended session is not hidden behind local figures:
 * it goes on to the query cache's policy. Any other server failure is only logged.
 */
export async function serverFirst<T>(what: string, server: (() => Promise<T>) | null, fallback: () => Promise<T>): Promise<T> {
  if (server) {
    try {
      return await server();
    } catch (error) {
      if (isSessionExpiredError(error)) throw error;
      console.warn(TAG, `${what}: server gagal, pakai data lokal:`, error);
    }
  }
  try {
    return await fallback();
  } catch (error) {
    console.error(TAG, `${what}: laporan lokal gagal:`, error);
    throw error;
  }
}

// ---- reading the answers ----

const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const textOr = <F>(v: unknown, fallback: F): string | F => (typeof v === "string" ? v : fallback);
const listOf = (v: unknown): Record<string, unknown>[] | null =>
  Array.isArray(v) && v.every(isObject) ? (v as Record<string, unknown>[]) : null;

const REFLAS_NOTA_INVALID = "Invalid response from reports/reflas-nota API";

/** The server's reflas-and-nota report in the local report's shape; a wrong shape throws. */
export function mapReflasNotaReport(data: unknown): LaporanReflasNota {
  if (!isObject(data) || !isObject(data.summary)) throw new Error(REFLAS_NOTA_INVALID);
  const reflas = listOf(data.reflas);
  const notas = listOf(data.notas);
  if (!reflas || !notas) throw new Error(REFLAS_NOTA_INVALID);
  const s = data.summary;
  const totalPembayaran = num(s.totalTerbayar) ?? 0;
  const harusBayar = num(s.totalHarusBayar) ?? num(s.totalNilaiNota) ?? 0;
  const summary: ReflasNotaSummary = {
    totalReflas: s.totalReflas as number,
    totalNota: s.totalNota as number,
    totalNetto: num(s.totalNetto) ?? 0,
    totalNilaiReflas: s.totalNilaiReflas as number,
    totalNilaiNota: num(s.totalNilaiNota) ?? harusBayar,
    totalPembayaran,
    totalSisaBelumBayar: num(s.totalSisaBelumBayar) ?? harusBayar - totalPembayaran,
  };
  return {
    summary,
    detail: {
      reflas: reflas.map((r) => {
        const mill = isObject(r.mill) ? r.mill : {};
        const supplier = isObject(r.supplier) ? r.supplier : {};
        const { mill: _mill, supplier: _supplier, ...rest } = r;
        void _mill;
        void _supplier;
        return {
          ...rest,
          millKode: textOr(mill.kode, ""),
          millNama: textOr(mill.nama, "N/A"),
          supplierNama: textOr(supplier.nama, "N/A"),
          noNota: textOr(r.noNota, null),
          tanggalNota: textOr(r.tanggalNota, null),
        } as ReflasNotaReflasRow;
      }),
      notas: notas.map((n) => {
        const harus = num(n.totalHarusBayar) ?? (num(n.totalNilaiReflas) ?? 0) - (num(n.totalPotongan) ?? 0);
        const terbayar = num(n.totalTerbayar) ?? 0;
        return {
          ...n,
          totalHarusBayar: harus,
          totalTerbayar: terbayar,
          sisaBelumBayar: harus - terbayar,
          supplier: isObject(n.supplier) ? n.supplier : { id: "", nama: "N/A" },
        } as ReflasNotaNotaRow;
      }),
    },
  };
}

/**
 * The server's profit report: its `data` holds `periode`, the per-mill rows under `data` and
 * `grandTotalLaba`. A missing period takes the asked dates.
 */
export function mapLabaReport(data: unknown, params: LabaParams = {}): LaporanLaba {
  if (!isObject(data)) throw new Error("Invalid response from reports/laba-per-mill API");
  const periode = isObject(data.periode) ? data.periode : {};
  return {
    periode: {
      dari: textOr(periode.dari, undefined) ?? params.tanggalFrom ?? "",
      sampai: textOr(periode.sampai, undefined) ?? params.tanggalTo ?? "",
    },
    perMill: (listOf(data.data) ?? []) as unknown as LabaMillRow[],
    grandTotalLaba: num(data.grandTotalLaba) ?? 0,
  };
}

// A local report that is not an object with its lists reads as an empty report, so the screens
// never index into something else.
function localReflasNota(v: unknown): LaporanReflasNota {
  const r = isObject(v) ? v : {};
  const detail = isObject(r.detail) ? r.detail : {};
  return {
    summary: (isObject(r.summary) ? r.summary : {}) as unknown as ReflasNotaSummary,
    detail: {
      reflas: (listOf(detail.reflas) ?? []) as unknown as ReflasNotaReflasRow[],
      notas: (listOf(detail.notas) ?? []) as unknown as ReflasNotaNotaRow[],
    },
  };
}

function localLaba(v: unknown): LaporanLaba {
  const r = isObject(v) ? v : {};
  const periode = isObject(r.periode) ? r.periode : {};
  return {
    periode: { dari: textOr(periode.dari, ""), sampai: textOr(periode.sampai, "") },
    grandTotalLaba: num(r.grandTotalLaba) ?? 0,
    perMill: (listOf(r.perMill) ?? []) as unknown as LabaMillRow[],
  };
}

function localKredit(v: unknown): LaporanKredit {
  const r = isObject(v) ? v : {};
  return {
    grandTotalPiutang: num(r.grandTotalPiutang) ?? 0,
    perSupplier: (listOf(r.perSupplier) ?? []).map((s) => ({ ...s, kredits: listOf(s.kredits) ?? [] })) as unknown as KreditSupplierRow[],
  };
}

// ---- the service ----

const reportsService = {
  getLaporanHarian(params: { tanggal: string }): Promise<unknown> {
    return local().getLaporanHarian({ tanggal: params.tanggal });
  },

  getLaporanReflasNota(params: ReflasNotaParams = {}): Promise<LaporanReflasNota> {
    const asked = holdsServerToken() && !!params.tanggalFrom && !!params.tanggalTo;
    const server = asked
      ? async () =>
          mapReflasNotaReport(
            await getLaporan(
              "/reports/reflas-nota",
              {
                tanggalFrom: params.tanggalFrom,
                tanggalTo: params.tanggalTo,
                millId: params.millId,
                supplierId: params.supplierId,
                status: params.status,
              },
              "Gagal memuat laporan reflas nota",
              REFLAS_NOTA_INVALID,
            ),
          )
      : null;
    return serverFirst("reflas-nota", server, async () => localReflasNota(await local().getLaporanReflasNota(presentFilters(params))));
  },

  getLaporanLaba(params: LabaParams = {}): Promise<LaporanLaba> {
    const server = holdsServerToken()
      ? async () =>
          mapLabaReport(
            await getLaporan(
              "/reports/laba-per-mill",
              { tanggalFrom: params.tanggalFrom, tanggalTo: params.tanggalTo, millId: params.millId },
              "Gagal memuat laporan laba per mill",
              "Invalid response from reports/laba-per-mill API",
            ),
            params,
          )
      : null;
    return serverFirst("laba-per-mill", server, async () => localLaba(await local().getLaporanLaba(presentFilters(params))));
  },

  async getLaporanKredit(params: KreditParams = {}): Promise<LaporanKredit> {
    return localKredit(await local().getLaporanKredit(presentFilters(params)));
  },

  getLaporanPembayaranMill(params: PembayaranMillParams = {}): Promise<unknown> {
    return local().getLaporanPembayaranMill(presentFilters(params));
  },
};

/**
 * The report service of every report screen: the reports above, the mill billing reads and the
 * operational tax report (its caller hands in the local computation).
 */
export const laporanService = {
  ...reportsService,
  getTagihanMill,
  getTagihanMillRincian,
  getLaporanChecklistPembayaran,
  ...millReportReads,
  ...laporanPajakService,
};
