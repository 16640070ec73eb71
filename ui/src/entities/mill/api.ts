import { queryOptions } from "@tanstack/react-query";
import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { firstOrFail, newRecord, updatedRecord } from "@/lib/records";
import type { Mill, NamedListFilters } from "./types";

export const millApi = {
  async list(f: NamedListFilters = {}): Promise<Paged<Mill>> {
    const filters = listFilters({ search: f.search, isActive: f.isActive, page: f.page, limit: f.limit });
    return paged<Mill>(await invoke("get_mills", { filters }), f.page, f.limit);
  },
  async byId(id: string): Promise<Mill> {
    return firstOrFail<Mill>(await invoke("get_mills", { id, filters: null }), "Mill");
  },
  create(data: object) {
    return invoke("save_mill", { data: newRecord(data) });
  },
  update(id: string, data: object) {
    return invoke("save_mill", { data: updatedRecord(id, data) });
  },
  remove(id: string) {
    return invoke("delete_mill", { millId: id });
  },
};

export const millKeys = {
  all: ["mills"] as const,
  list: (f: NamedListFilters) => ["mills", "list", f] as const,
  /** A list page a screen has joined with something else (the prices in force, say). */
  joined: (what: string, f: NamedListFilters) => ["mills", what, f] as const,
};

export const millQueries = {
  page: (f: NamedListFilters) => queryOptions({ queryKey: millKeys.list(f), queryFn: () => millApi.list(f) }),
  /** The rows alone, for the pickers and checks. */
  rows: (f: NamedListFilters) => queryOptions({ ...millQueries.page(f), select: (p: Paged<Mill>) => p.data }),
};
