import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";

export type ReflasStatus = "belum_dinota" | "dalam_nota" | "lunas";

/** A delivery to a mill as `get_reflas` answers it (camelCase keys; the server may add more). */
export interface Reflas {
  id: string;
  noReflas: string;
  tanggalReflas: string;
  millId: string;
  millNama?: string | null;
  millKode?: string | null;
  ptNama?: string | null;
  supplierId?: string | null;
  supplierNama?: string | null;
  supir?: string | null;
  noPolisi?: string | null;
  noSuratJalan?: string | null;
  jenis?: string | null;
  bruto?: number | null;
  beratNetto?: number | null;
  gradingPersen?: number | null;
  gradingKg?: number | null;
  netto?: number | null;
  beratMentah?: number | null;
  beratMasak?: number | null;
  hargaKontrakMill?: number | null;
  hargaTbs?: number | null;
  hargaBrondolan?: number | null;
  hargaBeratMentah?: number | null;
  insentifHarga?: number | null;
  nilaiReflas?: number | null;
  status?: ReflasStatus | string | null;
  fotoReflas?: string | null;
  fotoSuratJalan?: string | null;
  isRekonsiliasi?: boolean | null;
  tanggalRekonsiliasi?: string | null;
  paidByMill?: boolean | null;
  tanggalPaidByMill?: string | null;
  paidToSupplier?: boolean | null;
  tanggalPaidToSupplier?: string | null;
  createdByNama?: string | null;
  updatedByNama?: string | null;
  tanggalInput?: string | null;
  createdAt?: string | null;
  updatedAt?: string | null;
  nota?: { id: string; noNota: string; tanggalNota: string } | null;
  beritaAcara?: { periodeAwal: string; periodeAkhir: string; tanggalTerima: string; statusRekonsiliasi: string } | null;
  invoice?: { noInvoice: string; tanggalInvoice: string; status: string } | null;
}

export interface ReflasListOptions {
  search?: string;
  millId?: string;
  ptId?: string;
  supplierId?: string;
  status?: string;
  isRekonsiliasi?: boolean;
  paidByMill?: boolean;
  paidToSupplier?: boolean;
  hasFoto?: boolean;
  supir?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  page?: number;
  limit?: number;
  sortBy?: string;
  sortOrder?: string;
}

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

export const reflasService = {
  async getReflas(options: ReflasListOptions = {}): Promise<Paged<Reflas>> {
    const answer = await invoke("get_reflas", { filters: reflasFilters(options) });
    return paged<Reflas>(answer, options.page, options.limit);
  },
  async getReflasById(id: string): Promise<Reflas> {
    const answer = await invoke("get_reflas", { id, filters: null });
    if (!Array.isArray(answer) || answer.length === 0) throw new Error("Reflas not found");
    return answer[0] as Reflas;
  },
};
