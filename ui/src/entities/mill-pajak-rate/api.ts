import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { nowIso } from "@/lib/records";

/** The rates of one mill from one day on; percents as numbers (0.25 is 0.25 %). */
export interface MillPajakRateRow {
  id: string;
  millId: string;
  millNama?: string | null;
  millKode?: string | null;
  tanggal?: string | null;
  ppnPercent?: number | string | null;
  pphPercent?: number | string | null;
  createdAt?: string | null;
  deletedAt?: string | null;
}

export interface MillPajakRate {
  ppnPercent?: number | string | null;
  pphPercent?: number | string | null;
}

export interface MillPajakRateValues {
  millId: string;
  tanggal: string;
  ppnPercent: number;
  pphPercent: number;
}

export interface MillPajakRateListParams {
  millId?: string;
  search?: string;
  page?: number;
  limit?: number;
}

export const millPajakRateKeys = {
  all: ["millPajakRate"] as const,
  list: (page: number, millId: string) => ["millPajakRate", page, millId] as const,
  latestByMill: ["millPajakRate", "latest-by-mill"] as const,
};

export const millPajakRateService = {
  async getList(params: MillPajakRateListParams = {}): Promise<Paged<MillPajakRateRow>> {
    const filters = listFilters({ millId: params.millId, search: params.search, page: params.page, limit: params.limit });
    return paged<MillPajakRateRow>(await invoke("get_mill_pajak_rate", { filters }), params.page, params.limit);
  },
  /** The mill's PPN and PPh percent in force on a day ("yyyy-MM-dd"). */
  getEffective(millId: string, tanggal: string): Promise<MillPajakRate | null> {
    return invoke("get_mill_pajak_rate_effective", { millId, tanggal }) as Promise<MillPajakRate | null>;
  },
  create(values: MillPajakRateValues) {
    const now = nowIso();
    return invoke("save_mill_pajak_rate", {
      isUpdate: false,
      data: { ...values, id: crypto.randomUUID(), createdAt: now, updatedAt: now },
    });
  },
  update(id: string, values: Omit<MillPajakRateValues, "millId">, createdAt?: string | null) {
    const now = nowIso();
    return invoke("save_mill_pajak_rate", {
      isUpdate: true,
      data: {
        id,
        tanggal: values.tanggal,
        ppnPercent: values.ppnPercent,
        pphPercent: values.pphPercent,
        createdAt: createdAt || now,
        updatedAt: now,
      },
    });
  },
  remove(id: string) {
    return invoke("delete_mill_pajak_rate", { rateId: id });
  },
};

/** A stored percent as a number, or null when it holds none. */
export function percentValue(v: unknown): number | null {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : null;
}

/** "11", "0,25", "11,5": whole numbers as they are, else at most two decimals with a comma. */
export function formatRatePercent(v: number): string {
  if (Number.isInteger(v)) return String(v);
  return v.toFixed(2).replace(/0+$/, "").replace(/\.$/, "").replace(".", ",");
}

/**
 * Each mill's rates in force today: the live row with the greatest day not after `today`
 * ("yyyy-MM-dd"; a stamp counts by its first ten characters), whatever order the list came in.
 */
export function latestRateByMill(rows: MillPajakRateRow[], today: string): Map<string, MillPajakRateRow> {
  const out = new Map<string, MillPajakRateRow>();
  for (const r of rows) {
    if (r.deletedAt) continue;
    const day = (r.tanggal ?? "").slice(0, 10);
    if (day === "" || day > today) continue;
    const best = out.get(r.millId);
    if (!best || day > (best.tanggal ?? "").slice(0, 10)) out.set(r.millId, r);
  }
  return out;
}
