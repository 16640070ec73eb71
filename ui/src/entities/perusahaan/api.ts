import { queryOptions } from "@tanstack/react-query";
import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { firstOrFail, newRecord, updatedRecord } from "@/lib/records";
import type { Perusahaan, PerusahaanListFilters } from "./types";

export const perusahaanApi = {
  async list(f: PerusahaanListFilters = {}): Promise<Paged<Perusahaan>> {
    const filters = listFilters({ search: f.search, isActive: f.isActive, page: f.page, limit: f.limit, includeMills: f.includeMills || undefined });
    return paged<Perusahaan>(await invoke("get_perusahaan", { filters }), f.page, f.limit);
  },
  async byId(id: string, withMills = false): Promise<Perusahaan> {
    const answer = await invoke("get_perusahaan", { id, filters: withMills ? { includeMills: true } : null });
    return firstOrFail<Perusahaan>(answer, "Perusahaan");
  },
  create(data: object) {
    return invoke("save_perusahaan", { data: newRecord({ ...data, jumlahMill: 0 }) });
  },
  update(id: string, data: object) {
    return invoke("save_perusahaan", { data: updatedRecord(id, data) });
  },
  remove(id: string) {
    return invoke("delete_perusahaan", { perusahaanId: id });
  },
};

export const perusahaanKeys = {
  all: ["perusahaan"] as const,
  list: (f: PerusahaanListFilters) => ["perusahaan", "list", f] as const,
};

export const perusahaanQueries = {
  page: (f: PerusahaanListFilters) => queryOptions({ queryKey: perusahaanKeys.list(f), queryFn: () => perusahaanApi.list(f) }),
  /** The active companies, for the mill dialog's choice. */
  active: () => queryOptions({ ...perusahaanQueries.page({ isActive: true, limit: 1000 }), select: (p: Paged<Perusahaan>) => p.data }),
};
