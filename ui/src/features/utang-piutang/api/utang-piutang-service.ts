import { invoke } from "@/shell";

// The ledger of debts and receivables lives on the server only; the back end carries each call
// with the session's token, so the token never sits in the page.

export type UtangPiutangJenis = "utang" | "piutang";

export interface UtangPiutangCicilan {
  id: string;
  tanggal: string;
  nominal: number;
  catatan?: string | null;
  /** Set when a nota's deduction booked it: it goes with the nota, not on its own. */
  notaId?: string | null;
  noNota?: string | null;
}

export interface UtangPiutang {
  id: string;
  jenis: UtangPiutangJenis | string;
  pihakType: "supplier" | "mill" | string;
  pihakId: string;
  pihakNama: string;
  nominalAwal: number;
  nominalSisa: number;
  status: "aktif" | "lunas" | string;
  sumber?: "salah_bayar" | "manual" | "titip_dana" | string | null;
  tanggalTerjadi: string;
  jatuhTempo?: string | null;
  keterangan?: string | null;
  pembayaran?: UtangPiutangCicilan[];
}

export interface UtangPiutangListParams {
  jenis?: string;
  status?: string;
  pihakType?: string;
  pihakId?: string;
  search?: string;
  page?: number;
  limit?: number;
}

export interface NewUtangPiutang {
  jenis: string;
  pihakType: string;
  pihakId: string;
  pihakNama: string;
  nominalAwal: number;
  tanggalTerjadi: string;
  jatuhTempo: string | null;
  keterangan: string | null;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The rows of a list answer, whether the server nested them under `data` or not. */
export function utangPiutangRows(answer: unknown): UtangPiutang[] {
  if (Array.isArray(answer)) return answer as UtangPiutang[];
  if (isObject(answer) && Array.isArray(answer.data)) return answer.data as UtangPiutang[];
  return [];
}

function listFiltersOf(p: UtangPiutangListParams): Record<string, string | number> | null {
  const out: Record<string, string | number> = {};
  for (const [k, v] of Object.entries(p)) if (v !== undefined && v !== null && v !== "") out[k] = v as string | number;
  return Object.keys(out).length ? out : null;
}

export const utangPiutangService = {
  async list(params: UtangPiutangListParams = { status: "aktif", limit: 100 }): Promise<{ data: UtangPiutang[] }> {
    return { data: utangPiutangRows(await invoke("get_utang_piutang", { filters: listFiltersOf(params) })) };
  },
  async getById(id: string): Promise<UtangPiutang> {
    return (await invoke("get_utang_piutang_detail", { utangPiutangId: id })) as UtangPiutang;
  },
  /** `key` names the user's action (see `@/lib/action-key`). */
  create(entry: NewUtangPiutang, key?: string) {
    return invoke("create_utang_piutang", { data: entry, ...(key ? { idempotencyKey: key } : {}) });
  },
  remove(id: string) {
    return invoke("delete_utang_piutang", { utangPiutangId: id });
  },
  async addPembayaran(id: string, cicilan: { tanggal: string; nominal: number; catatan: string | null }, key?: string): Promise<{ status?: string }> {
    const answer = await invoke("add_cicilan_utang_piutang", { utangPiutangId: id, data: cicilan, ...(key ? { idempotencyKey: key } : {}) });
    return isObject(answer) ? (answer as { status?: string }) : {};
  },
  removePembayaran(id: string, cicilanId: string) {
    return invoke("delete_cicilan_utang_piutang", { utangPiutangId: id, cicilanId });
  },
};

/** A supplier's entries that can still be reduced by a nota deduction. */
export async function activeSupplierDebts(supplierId: string): Promise<UtangPiutang[]> {
  const { data } = await utangPiutangService.list({ pihakType: "supplier", pihakId: supplierId, status: "aktif", limit: 100 });
  return data.filter((e) => Number(e.nominalSisa) > 0);
}
