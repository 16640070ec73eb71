// The wrong-payment cases on the server, called straight with the session's token. Each action
// carries the key of the user's action: pressed again after a lost answer, it is applied once.
import { restRead, restWrite, toQueryString } from "@/lib/rest";

export type SalahBayarStatus = "open" | "confirmed" | "resolved";

export interface SalahBayar {
  id: string;
  tanggalReflas?: string | null;
  noReflas?: string | null;
  reflasId?: string | null;
  baPeriodeAwal?: string | null;
  baPeriodeAkhir?: string | null;
  beritaAcaraId?: string | null;
  ptNama?: string | null;
  millNama?: string | null;
  supplierNama?: string | null;
  supplierId?: string | null;
  jenisKesalahan?: string | null;
  noNota?: string | null;
  notaId?: string | null;
  nominal?: number | null;
  status?: string | null;
  catatan?: string | null;
  resolvedAt?: string | null;
  resolvedByNama?: string | null;
}

export interface SalahBayarFilters {
  status?: string;
  jenisKesalahan?: string;
  search?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  beritaAcaraId?: string;
}

export const JENIS_LABELS: Record<string, string> = {
  not_found: "Tidak Ditemukan",
  not_match: "PT & No Reflas Beda",
  not_right: "PT Beda (No sama)",
  wrong_date: "Tanggal Beda",
  manual: "Manual",
  missing: "Reflas Tdk di BA",
};

const seg = encodeURIComponent;

export const salahBayarService = {
  async list(filters: SalahBayarFilters = {}): Promise<SalahBayar[]> {
    const rows = await restRead<unknown>(`/salah-bayar${toQueryString({ ...filters })}`);
    return Array.isArray(rows) ? (rows as SalahBayar[]) : [];
  },
  confirm(id: string, catatan: string | null, key: string) {
    return restWrite<SalahBayar>("POST", `/salah-bayar/${seg(id)}/confirm`, key, { catatan });
  },
  resolve(id: string, catatan: string | null, key: string) {
    return restWrite<SalahBayar>("POST", `/salah-bayar/${seg(id)}/resolve`, key, { catatan });
  },
  async remove(id: string, key: string): Promise<void> {
    await restWrite("DELETE", `/salah-bayar/${seg(id)}`, key);
  },
};

/** The note as sent: trimmed, null when empty. */
export function noteOf(text: string): string | null {
  const t = text.trim();
  return t === "" ? null : t;
}

/** Whether "ACC → Piutang" is offered: an open case with a supplier and a nominal above 0. */
export function canConfirm(c: SalahBayar): boolean {
  return c.status === "open" && !!c.supplierId && (c.nominal ?? 0) > 0;
}

export const PAGE_SIZE = 20;

/** The rows of one page, the page never beyond the last. */
export function pageOf<T>(rows: T[], page: number): { rows: T[]; page: number; pages: number; from: number; to: number } {
  const pages = Math.max(1, Math.ceil(rows.length / PAGE_SIZE));
  const p = Math.min(Math.max(1, page), pages);
  const start = (p - 1) * PAGE_SIZE;
  const shown = rows.slice(start, start + PAGE_SIZE);
  return { rows: shown, page: p, pages, from: shown.length ? start + 1 : 0, to: start + shown.length };
}
