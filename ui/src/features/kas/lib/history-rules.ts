import type { HistoryFilters, TransaksiHistory } from "../api/transaksi-history-service";

// What the allocation history shows of a row, and how its filter card keeps the filters.

/** The kinds of movement, in the order the filter offers them, with their labels. */
export const JENIS_TRANSAKSI = [
  ["alokasi", "Alokasi"],
  ["ambil_modal", "Ambil Modal"],
  ["pembayaran_nota", "Pembayaran Nota"],
  ["pembayaran_mill", "Pembayaran Mill"],
  ["pengeluaran_operasional", "Pengeluaran Operasional"],
  ["realisasi", "Realisasi"],
  ["transfer", "Transfer"],
  ["transfer_internal", "Transfer Keluar Non TBS"],
  ["return_sisa", "Return Sisa"],
] as const;

const JENIS_LABEL: ReadonlyMap<string, string> = new Map(JENIS_TRANSAKSI);

/** The label of a kind; any other value as it is. */
export const jenisLabel = (jenis: string | undefined): string => (jenis ? (JENIS_LABEL.get(jenis) ?? jenis) : "");

const finite = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** What is left of a row (0 when absent). */
export const sisaOfRow = (row: TransaksiHistory): number => finite(row.sisa);

/** The used part of the amount in percent with one decimal; "0.0" for an amount of 0 or less. */
export function usedShare(jumlah: unknown, sisa: unknown): string {
  const j = finite(jumlah);
  if (j <= 0) return "0.0";
  return (((j - finite(sisa)) / j) * 100).toFixed(1);
}

/** "Habis" once nothing is left, else "Masih Ada Sisa". */
export const sisaStatus = (sisa: number): "Habis" | "Masih Ada Sisa" => (sisa <= 0 ? "Habis" : "Masih Ada Sisa");

/** The filter card's values: a key stays once touched, its value undefined when cleared. */
export type HistoryFilterState = Partial<Record<keyof Omit<HistoryFilters, "page" | "limit">, string | number | undefined>>;

/**
 * A filter changed: an empty text or 0 is kept as "not set" (the key stays, so "Clear" stays
 * shown). "Minimal Sisa" is the typed decimal; what does not read as a number sets nothing.
 */
export function withFilter(state: HistoryFilterState, key: keyof HistoryFilterState, value: string): HistoryFilterState {
  let v: string | number | undefined = value === "" ? undefined : value;
  if (key === "sisaGreaterThan") {
    const n = value.trim() === "" ? NaN : Number(value);
    v = Number.isFinite(n) && n !== 0 ? n : undefined;
  }
  return { ...state, [key]: v };
}

/** The request of one page: the set filters, the page and ten rows. */
export function historyRequest(state: HistoryFilterState, page: number): HistoryFilters {
  const out: HistoryFilters = { page, limit: 10 };
  for (const [key, value] of Object.entries(state)) {
    if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  }
  return out;
}
