import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { firstOrFail } from "@/lib/records";
import type { Invoice, InvoiceListOptions } from "./types";

export type { Invoice, InvoiceListOptions, InvoiceStatus } from "./types";

/** The `filters` of `get_invoices`: what is set, null when nothing is. */
export function invoiceFilters(o: InvoiceListOptions): Record<string, string | number | boolean> | null {
  return listFilters({
    search: o.search,
    millId: o.millId,
    status: o.status,
    tanggalFrom: o.tanggalFrom,
    tanggalTo: o.tanggalTo,
    page: o.page,
    limit: o.limit,
    sortBy: o.sortBy,
    sortOrder: o.sortOrder,
  });
}

export const invoiceService = {
  async getInvoices(options: InvoiceListOptions = {}): Promise<Paged<Invoice>> {
    return paged<Invoice>(await invoke("get_invoices", { filters: invoiceFilters(options) }), options.page, options.limit);
  },
  async getInvoiceById(id: string): Promise<Invoice> {
    return firstOrFail<Invoice>(await invoke("get_invoices", { id, filters: null }), "Invoice");
  },
};

export const invoiceKeys = {
  all: ["invoices"] as const,
  list: (o: InvoiceListOptions) => ["invoices", o] as const,
  one: (id: string) => ["invoice", id] as const,
};
