// An invoice to a mill as `get_invoices` answers it (camelCase keys; the server may add more).

export type InvoiceStatus = "draft" | "sent" | "paid";

export interface Invoice {
  id: string;
  noInvoice?: string | null;
  tanggalInvoice?: string | null;
  tanggalKirim?: string | null;
  status?: InvoiceStatus | string | null;
  mill?: { kode?: string | null; nama?: string | null } | null;
  periodeAwal?: string | null;
  periodeAkhir?: string | null;
  totalNetto?: number | null;
  dpp?: number | null;
  ppn?: number | null;
  pph?: number | null;
  totalTagihan?: number | null;
  fakturPajak?: { noFakturPajak?: string | null; tanggalFakturPajak?: string | null } | null;
}

export interface InvoiceListOptions {
  search?: string;
  millId?: string;
  status?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  page?: number;
  limit?: number;
  sortBy?: string;
  sortOrder?: string;
}
