import { asList } from "./records";

// Paging for list commands that answer a plain array: the total is only known once a page
// comes back short, so a full page always offers one more.

export interface PageMeta {
  page: number;
  limit: number;
  total: number;
  totalPages: number;
}

export interface Paged<T> {
  data: T[];
  meta: PageMeta;
}

export const DEFAULT_LIMIT = 10;

function positive(n: number | undefined, fallback: number): number {
  return typeof n === "number" && Number.isFinite(n) && n > 0 ? Math.floor(n) : fallback;
}

export function estimatePageMeta(page: number | undefined, limit: number | undefined, rowCount: number): PageMeta {
  const p = positive(page, 1);
  const l = positive(limit, DEFAULT_LIMIT);
  const total = rowCount >= l ? p * l + 1 : (p - 1) * l + rowCount;
  return { page: p, limit: l, total, totalPages: Math.ceil(total / l) };
}

export function paged<T>(answer: unknown, page: number | undefined, limit: number | undefined): Paged<T> {
  const data = asList<T>(answer);
  return { data, meta: estimatePageMeta(page, limit, data.length) };
}

export type FilterValue = string | number | boolean | null | undefined;

/**
 * The filters object of a list command: only what the caller gave (texts when non-empty,
 * numbers when non-zero, flags when set); null when nothing is left, so the back end reads the
 * plain collection.
 */
export function listFilters(given: Record<string, FilterValue>): Record<string, string | number | boolean> | null {
  const out: Record<string, string | number | boolean> = {};
  for (const [key, value] of Object.entries(given)) {
    if (typeof value === "string" ? value !== "" : typeof value === "number" ? value !== 0 && Number.isFinite(value) : typeof value === "boolean") {
      out[key] = value as string | number | boolean;
    }
  }
  return Object.keys(out).length === 0 ? null : out;
}
