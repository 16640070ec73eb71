import type { Reflas, ReflasListOptions } from "@/entities/reflas/api";
import type { ReflasFilters } from "@/stores/saved-filters";

// What the delivery list and detail show of a delivery, and what the list asks for.

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export const PLACEHOLDER_PHOTO = "/placeholder/reflas.png";

/** The kind as it stands, trimmed and lower case; empty when there is none. */
const kindOf = (r: Pick<Reflas, "jenis">) => (typeof r.jenis === "string" ? r.jenis.trim().toLowerCase() : "");

/** Brondolan when the kind begins so; a delivery without a kind counts as both. */
export const isBrondolanKind = (r: Pick<Reflas, "jenis">) => kindOf(r) === "" || kindOf(r).startsWith("brondolan");
export const isTbsKind = (r: Pick<Reflas, "jenis">) => !kindOf(r).startsWith("brondolan");

/** The list's kind badge; the export writes "TBS+Brondolan" where the badge says "TBS+B". */
export function jenisLabel(r: Pick<Reflas, "jenis" | "hargaTbs" | "hargaBrondolan">, forExport = false): string {
  const k = kindOf(r);
  if (k === "tbs") return "TBS";
  if (k === "brondolan") return "Brondolan";
  if (k !== "") return typeof r.jenis === "string" ? r.jenis : "-";
  const tbs = num(r.hargaTbs) > 0;
  const brondolan = num(r.hargaBrondolan) > 0;
  if (tbs && brondolan) return forExport ? "TBS+Brondolan" : "TBS+B";
  if (tbs) return "TBS";
  if (brondolan) return "Brondolan";
  return "-";
}

export function hasPhoto(r: Pick<Reflas, "fotoReflas">): boolean {
  return typeof r.fotoReflas === "string" && r.fotoReflas !== "" && r.fotoReflas !== PLACEHOLDER_PHOTO;
}

export const EXPORT_STATUS_LABELS: Readonly<Record<string, string>> = { belum_dinota: "Belum Dinota", dalam_nota: "Dalam Nota", lunas: "Lunas" };

/** The export's status text: its own label, else the status as it stands. */
export const exportStatusLabel = (s: unknown): string =>
  typeof s === "string" ? (Object.hasOwn(EXPORT_STATUS_LABELS, s) ? (EXPORT_STATUS_LABELS[s] as string) : s) : "-";
export const sudah = (v: unknown) => (v === true ? "Sudah" : "Belum");

/** A stored yes/no choice of the filters as the list sends it. */
const flag = (v: string | undefined): boolean | undefined => (v === "true" ? true : v === "false" ? false : undefined);

/** The list read of the saved filters, without the page. */
export function reflasQuery(f: ReflasFilters): ReflasListOptions {
  return {
    search: f.search || undefined,
    status: f.statusFilter,
    millId: f.millFilter,
    ptId: f.ptFilter,
    supplierId: f.supplierFilter,
    isRekonsiliasi: flag(f.isRekonsiliasiFilter),
    paidByMill: flag(f.paidByMillFilter),
    paidToSupplier: flag(f.paidToSupplierFilter),
    hasFoto: flag(f.hasFotoFilter),
    supir: f.supirFilter || undefined,
    tanggalFrom: f.tanggalFrom || undefined,
    tanggalTo: f.tanggalTo || undefined,
    sortBy: "tanggalReflas",
    sortOrder: "desc",
  };
}

export const LIST_LIMIT = 10;

/** The cache key of one page: "reflas", then the page and every filter in a fixed order. */
export function reflasListKey(page: number, q: ReflasListOptions): readonly unknown[] {
  return ["reflas", page, q.search, q.status, q.millId, q.ptId, q.supplierId, q.isRekonsiliasi, q.paidByMill, q.paidToSupplier, q.hasFoto, q.supir, q.tanggalFrom, q.tanggalTo];
}
