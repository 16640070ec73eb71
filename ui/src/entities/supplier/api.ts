import { queryOptions } from "@tanstack/react-query";
import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { asList, firstOrFail, newRecord, updatedRecord } from "@/lib/records";
import type { LinkedBankAccount, Supplier, SupplierListFilters } from "./types";

// Every screen reads suppliers through these, so every read sits under `supplierKeys.all` and one
// save refreshes them all.

export const supplierApi = {
  async list(f: SupplierListFilters = {}): Promise<Paged<Supplier>> {
    const filters = listFilters({
      search: f.search,
      isActive: f.isActive,
      hasKredit: f.hasKredit,
      hasReflasBelumDinota: f.hasReflasBelumDinota === true ? true : undefined,
      page: f.page,
      limit: f.limit,
    });
    return paged<Supplier>(await invoke("get_suppliers", { filters }), f.page, f.limit);
  },
  async byId(id: string): Promise<Supplier> {
    return firstOrFail<Supplier>(await invoke("get_suppliers", { id, filters: null }), "Relasi");
  },
  create(data: object) {
    return invoke("save_supplier", { data: newRecord(data) });
  },
  update(id: string, data: object) {
    return invoke("save_supplier", { data: updatedRecord(id, data) });
  },
  remove(id: string) {
    return invoke("delete_supplier", { supplierId: id });
  },
  async linkedBankAccounts(supplierId: string): Promise<LinkedBankAccount[]> {
    return asList<LinkedBankAccount>(await invoke("get_supplier_bank_accounts", { supplierId }));
  },
};

export const supplierKeys = {
  all: ["suppliers"] as const,
  list: (f: SupplierListFilters) => ["suppliers", "list", f] as const,
  one: (id: string) => ["suppliers", "one", id] as const,
};

const rows = (page: Paged<Supplier>) => page.data;

export const supplierQueries = {
  /** A page of the list, with its paging. */
  page: (f: SupplierListFilters) => queryOptions({ queryKey: supplierKeys.list(f), queryFn: () => supplierApi.list(f) }),
  /** The active suppliers, at most `limit`, for the pickers. */
  active: (limit: number) => queryOptions({ ...supplierQueries.page({ isActive: true, limit }), select: rows }),
  /** Active suppliers with deliveries waiting for a nota, at most `limit`. */
  withOpenReflas: (limit: number) =>
    queryOptions({ ...supplierQueries.page({ isActive: true, hasReflasBelumDinota: true, limit }), select: rows }),
  one: (id: string) => queryOptions({ queryKey: supplierKeys.one(id), queryFn: () => supplierApi.byId(id) }),
};
