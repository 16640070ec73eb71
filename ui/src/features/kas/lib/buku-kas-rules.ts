import type { BukuKasMeta, BukuKasParams } from "../api/kategori-transaksi-service";

// The cash book's filters as the page keeps them, and its pager's figures from the answer's meta.

export interface BukuKasFilter {
  search: string;
  dari: Date | undefined;
  sampai: Date | undefined;
  kategoriId: string | undefined;
}

/** One page of ten with what is set; days as "yyyy-MM-dd" of the chosen local day. */
export function bukuKasRequest(f: BukuKasFilter, page: number, day: (d: Date) => string): BukuKasParams {
  return {
    page,
    limit: 10,
    ...(f.search !== "" ? { search: f.search } : {}),
    ...(f.dari ? { tanggalFrom: day(f.dari) } : {}),
    ...(f.sampai ? { tanggalTo: day(f.sampai) } : {}),
    ...(f.kategoriId ? { kategoriId: f.kategoriId } : {}),
  };
}

const count = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The footer's three figures (0 when absent) and the last page "Selanjutnya" stops at (1 when absent). */
export function bukuKasPaging(meta: BukuKasMeta | undefined) {
  return {
    page: count(meta?.page),
    totalPages: count(meta?.totalPages),
    total: count(meta?.total),
    lastPage: typeof meta?.totalPages === "number" ? meta.totalPages : 1,
  };
}
