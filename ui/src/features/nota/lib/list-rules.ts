import { toCalendarDay } from "@/lib/calendar-day";
import { numberOr0 } from "@/lib/numbers";
import type { NotaFilters } from "@/stores/saved-filters";
import type { Nota, NotaListParams } from "../api/types";

export const NOTA_PAGE_SIZE = 10;

/** What the list shows under "Sisa Tagihan". */
export type SisaTagihan = { kind: "lunas" } | { kind: "none" } | { kind: "amount"; amount: number };

const NOT_PAYABLE_YET = new Set(["draft", "validasi_1", "validasi_2", "ditolak"]);

/**
 * The server's remainder, or what the totals leave when it sent none (a nota read from the local
 * copy), less the payments still waiting for verification; never below 0.
 */
export function sisaTagihan(n: Pick<Nota, "status" | "sisaBelumBayar" | "totalHarusBayar" | "totalTerbayar" | "totalPendingPayments">): SisaTagihan {
  if (n.status === "lunas") return { kind: "lunas" };
  if (NOT_PAYABLE_YET.has(n.status)) return { kind: "none" };
  const rest =
    typeof n.sisaBelumBayar === "number" && Number.isFinite(n.sisaBelumBayar)
      ? n.sisaBelumBayar
      : Math.max(0, numberOr0(n.totalHarusBayar) - numberOr0(n.totalTerbayar));
  const pending = numberOr0(n.totalPendingPayments);
  return { kind: "amount", amount: pending > 0 ? Math.max(0, rest - pending) : rest };
}

/** The number of deliveries: the server's count, else the items', else nothing known. */
export function jumlahReflas(n: Pick<Nota, "jumlahReflas" | "items">): number | undefined {
  if (typeof n.jumlahReflas === "number" && Number.isFinite(n.jumlahReflas)) return n.jumlahReflas;
  return Array.isArray(n.items) ? n.items.length : undefined;
}

/** The list read of the filters; the dates as the user's local calendar days. */
export function notaListParams(f: NotaFilters, page: number): NotaListParams {
  return {
    page,
    limit: NOTA_PAGE_SIZE,
    ...(f.search ? { search: f.search } : {}),
    status: f.statusFilter,
    supplierId: f.supplierFilter,
    tanggalFrom: f.tanggalFrom ? toCalendarDay(f.tanggalFrom) : undefined,
    tanggalTo: f.tanggalTo ? toCalendarDay(f.tanggalTo) : undefined,
    printed: f.printedFilter,
    sortBy: "createdAt",
    sortOrder: "desc",
  };
}

/** True when "Reset Filter" has something to reset. */
export function hasActiveFilter(f: NotaFilters): boolean {
  return !!f.statusFilter || !!f.supplierFilter || !!f.tanggalFrom || !!f.tanggalTo || f.search !== "" || f.printedFilter !== undefined;
}
