import { invoke, invokePending } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { firstOrFail } from "@/lib/records";
import type { Reflas, ReflasListOptions } from "./types";

export type { Reflas, ReflasListOptions, ReflasStatus } from "./types";

/** The `filters` of `get_reflas`: what is set (the four flags also when false), null when nothing is. */
export function reflasFilters(o: ReflasListOptions): Record<string, string | number | boolean> | null {
  return listFilters({
    search: o.search,
    millId: o.millId,
    ptId: o.ptId,
    supplierId: o.supplierId,
    status: o.status,
    isRekonsiliasi: o.isRekonsiliasi,
    paidByMill: o.paidByMill,
    paidToSupplier: o.paidToSupplier,
    hasFoto: o.hasFoto,
    supir: o.supir?.trim(),
    tanggalFrom: o.tanggalFrom,
    tanggalTo: o.tanggalTo,
    page: o.page,
    limit: o.limit,
    sortBy: o.sortBy,
    sortOrder: o.sortOrder,
  });
}

export interface ReflasBulkError {
  index: number;
  noReflas: string;
  message: string;
}

/** The server's `created` and `errors`, or the offline answer's `queued`. */
export interface ReflasBulkAnswer {
  created: Reflas[];
  errors: ReflasBulkError[];
  queued: number;
  offline: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** A bulk answer read defensively: what is not a list counts as none, a count that is no number as 0. */
export function reflasBulkAnswer(answer: unknown): ReflasBulkAnswer {
  const a = isObject(answer) ? answer : {};
  const created = Array.isArray(a.created) ? (a.created.filter(isObject) as unknown as Reflas[]) : [];
  const errors = Array.isArray(a.errors)
    ? a.errors.filter(isObject).map((e, i) => ({
        index: typeof e.index === "number" ? e.index : i,
        noReflas: typeof e.noReflas === "string" ? e.noReflas : "",
        message: typeof e.message === "string" ? e.message : "Ditolak server",
      }))
    : [];
  const queued = typeof a.queued === "number" && Number.isFinite(a.queued) && a.queued > 0 ? Math.floor(a.queued) : 0;
  return { created, errors, queued, offline: a.offline === true };
}

export const reflasService = {
  async getReflas(options: ReflasListOptions = {}): Promise<Paged<Reflas>> {
    const answer = await invoke("get_reflas", { filters: reflasFilters(options) });
    return paged<Reflas>(answer, options.page, options.limit);
  },
  async getReflasById(id: string): Promise<Reflas> {
    return firstOrFail<Reflas>(await invoke("get_reflas", { id, filters: null }), "Reflas");
  },
  /** Changes fields of a delivery; the answer is the command's, unchanged. */
  updateReflas(id: string, data: Record<string, unknown>) {
    return invoke("update_reflas", { reflasId: id, data });
  },
  /** One day's deliveries of one mill and supplier; offline the back end queues the request whole. */
  async saveReflasBulk(data: Record<string, unknown>): Promise<ReflasBulkAnswer> {
    return reflasBulkAnswer(await invoke("save_reflas_bulk", { data }));
  },
  deleteReflas(id: string) {
    return invoke("delete_reflas", { args: { reflasId: id } });
  },
  /** Asks the server to give a delivery back the number a BA item's link replaced. */
  undoNoReflasCorrection(reflasId: string) {
    return invokePending("undo_no_reflas_correction", { reflasId });
  },
};

// Every read of deliveries sits under `reflasKeys.all`: a nota that takes or gives back a delivery
// refreshes them all.
export const reflasKeys = {
  all: ["reflas"] as const,
  /** A supplier's deliveries on no nota yet; `scope` tells apart the screens that ask. */
  available: (supplierId: string | undefined, ...scope: readonly unknown[]) => ["reflas", "available", supplierId, ...scope] as const,
  /** The deliveries of one nota's rows. */
  ofNota: (notaId: string, ids: readonly string[]) => ["reflas", "for-nota", notaId, ids] as const,
  /** The create-nota picker's search. */
  open: (supplierId: string, search: string) => ["reflas", "belum-dinota", supplierId, search] as const,
  one: (id: string) => ["reflas", id] as const,
};
