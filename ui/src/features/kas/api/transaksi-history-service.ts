import { invoke } from "@/shell";

// The capital's history as the screens read it, and the two writes that change a remainder.

/** A history row: the server's camelCase members, or the local table's names offline. */
export interface TransaksiHistory {
  id: string;
  tanggal?: string;
  jenis?: string;
  jumlah?: number;
  sisa?: number | null;
  keterangan?: string | null;
  kategoriAlokasiModalId?: string;
  kategoriAlokasiModal?: { kode?: string | null; nama?: string | null } | null;
  [key: string]: unknown;
}

/** The server's paging of a history page; absent offline. */
export interface HistoryMeta {
  total?: number;
  totalPages?: number;
  [key: string]: unknown;
}

export interface HistoryAnswer {
  data: TransaksiHistory[];
  meta?: HistoryMeta;
}

export interface HistoryFilters {
  tanggalFrom?: string;
  tanggalTo?: string;
  kategoriAlokasiModalId?: string;
  jenis?: string;
  sisaGreaterThan?: number;
  page?: number;
  limit?: number;
}

export interface ReturnSisaAnswer {
  success?: boolean;
  message?: string;
  returnedCount?: number;
  totalReturned?: number;
  tanggal?: string;
}

const SET_WHEN_GIVEN = ["tanggalFrom", "tanggalTo", "kategoriAlokasiModalId", "jenis", "page", "limit"] as const;

/**
 * The filters the history command gets: texts when not empty, numbers when not 0, and the
 * least remainder whenever it is there (0 asks for the rows with anything left). Null when
 * nothing is left, so the back end reads the plain list.
 */
export function historyFilters(filters: HistoryFilters | undefined): HistoryFilters | null {
  const out: Record<string, string | number> = {};
  for (const key of SET_WHEN_GIVEN) {
    const v = filters?.[key];
    if ((typeof v === "string" && v !== "") || (typeof v === "number" && v !== 0)) out[key] = v;
  }
  if (filters?.sisaGreaterThan !== undefined) out.sisaGreaterThan = filters.sisaGreaterThan;
  return Object.keys(out).length === 0 ? null : (out as HistoryFilters);
}

function asHistoryAnswer(answer: unknown): HistoryAnswer {
  if (Array.isArray(answer)) return { data: answer as TransaksiHistory[] };
  if (typeof answer !== "object" || answer === null) return { data: [] };
  const a = answer as { data?: unknown; meta?: unknown };
  const meta = typeof a.meta === "object" && a.meta !== null ? (a.meta as HistoryMeta) : undefined;
  return { data: Array.isArray(a.data) ? (a.data as TransaksiHistory[]) : [], ...(meta ? { meta } : {}) };
}

export const transaksiHistoryService = {
  async getTransaksiHistory(filters?: HistoryFilters): Promise<HistoryAnswer> {
    return asHistoryAnswer(await invoke("get_transaksi_history", { filters: historyFilters(filters) }));
  },
  async getTransaksiHistoryById(id: string): Promise<TransaksiHistory> {
    const { data } = asHistoryAnswer(await invoke("get_transaksi_history", { id, filters: null }));
    if (data.length === 0) throw new Error("Transaksi History not found");
    return data[0]!;
  },
  updateTransaksiHistorySisa(historyId: string, sisaBaru: number) {
    return invoke("update_transaksi_history_sisa", { args: { history_id: historyId, sisa_baru: sisaBaru } });
  },
  async returnSisaModal(force = false): Promise<ReturnSisaAnswer> {
    const answer = await invoke("return_sisa_modal", { args: { force } });
    return typeof answer === "object" && answer !== null ? (answer as ReturnSisaAnswer) : {};
  },
};

/** The same calls under the names the allocation screens use. */
export const alokasiModalHistoryService = {
  getAlokasiModalHistory: transaksiHistoryService.getTransaksiHistory,
  getAlokasiModalHistoryById: transaksiHistoryService.getTransaksiHistoryById,
  updateAlokasiModalHistorySisa: transaksiHistoryService.updateTransaksiHistorySisa,
  returnSisaModal: transaksiHistoryService.returnSisaModal,
};
