import { numberOr0 } from "@/lib/numbers";
import type { ReflasNotaNotaRow, ReflasNotaReflasRow } from "@/lib/laporan-service";

// What the reflas-and-nota view works out of a report: shares of the nota total, the breakdown
// per status, the search and the pages of the two tables.

/** round(part / total × 100) followed by `suffix`, or "—" when the total is not above 0. */
export function percentText(part: unknown, total: unknown, suffix: string): string {
  const t = numberOr0(total);
  if (!(t > 0)) return "—";
  return `${Math.round((numberOr0(part) / t) * 100)}${suffix}`;
}

export interface StatusGroup {
  status: string;
  count: number;
  /** The group's sums, in the order of the members asked for. */
  sums: number[];
}

/** Rows grouped by `status` (empty: "lain") in the order of each group's first row. */
export function statusBreakdown<T extends { status?: unknown }>(rows: readonly T[], members: readonly (keyof T)[]): StatusGroup[] {
  const groups = new Map<string, StatusGroup>();
  for (const row of rows) {
    const status = typeof row.status === "string" && row.status !== "" ? row.status : "lain";
    let g = groups.get(status);
    if (!g) {
      g = { status, count: 0, sums: members.map(() => 0) };
      groups.set(status, g);
    }
    g.count += 1;
    members.forEach((m, i) => {
      g.sums[i] = (g.sums[i] ?? 0) + numberOr0(row[m]);
    });
  }
  return [...groups.values()];
}

const holds = (value: unknown, needle: string) => typeof value === "string" && value.toLowerCase().includes(needle);

/** The rows whose texts hold the trimmed search, ignoring case; all of them when it is empty. */
export function searchReflas(rows: readonly ReflasNotaReflasRow[], search: string): ReflasNotaReflasRow[] {
  const q = search.trim().toLowerCase();
  if (q === "") return [...rows];
  return rows.filter((r) => holds(r.noReflas, q) || holds(r.millNama, q) || holds(r.millKode, q) || holds(r.supplierNama, q));
}

export function searchNotas(rows: readonly ReflasNotaNotaRow[], search: string): ReflasNotaNotaRow[] {
  const q = search.trim().toLowerCase();
  if (q === "") return [...rows];
  return rows.filter((n) => holds(n.noNota, q) || holds(n.supplier?.nama, q));
}

export const PAGE_SIZE = 15;

export interface TablePage<T> {
  rows: T[];
  page: number;
  pages: number;
  /** "Menampilkan {from}–{to} dari {total} baris": 0–0 of 0 when there is nothing. */
  from: number;
  to: number;
  total: number;
}

export function pageOf<T>(rows: readonly T[], page: number, size = PAGE_SIZE): TablePage<T> {
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const p = Math.min(Math.max(1, page), pages);
  const start = (p - 1) * size;
  const shown = rows.slice(start, start + size);
  return { rows: shown, page: p, pages, from: shown.length ? start + 1 : 0, to: start + shown.length, total: rows.length };
}
