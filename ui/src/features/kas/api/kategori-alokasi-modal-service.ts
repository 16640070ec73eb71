import { invoke } from "@/shell";
import { estimatePageMeta, listFilters, type Paged } from "@/lib/paging";
import { asList, firstOrFail, newRecord, updatedRecord } from "@/lib/records";
import type { KategoriAlokasiModal } from "./queries";

// The capital-allocation categories as their page reads and writes them. The command answers a
// plain array, so the page's figures are what has been seen: a full page promises one more.

export interface KategoriAlokasiModalParams {
  search?: string;
  isActive?: boolean;
  page?: number;
  limit?: number;
}

export interface KategoriAlokasiModalValues {
  kode: string;
  nama: string;
  keterangan?: string | null;
  isActive?: boolean;
}

export const kategoriAlokasiModalService = {
  async getKategoriAlokasiModal(params: KategoriAlokasiModalParams = {}): Promise<Paged<KategoriAlokasiModal>> {
    const filters = listFilters({ search: params.search, isActive: params.isActive, page: params.page, limit: params.limit });
    const data = asList<KategoriAlokasiModal>(await invoke("get_kategori_alokasi_modal", { filters }));
    return { data, meta: estimatePageMeta(params.page, params.limit, data.length) };
  },
  async getKategoriAlokasiModalById(id: string): Promise<KategoriAlokasiModal> {
    return firstOrFail<KategoriAlokasiModal>(await invoke("get_kategori_alokasi_modal", { id, filters: null }), "Kategori Alokasi Modal");
  },
  createKategoriAlokasiModal(values: KategoriAlokasiModalValues) {
    return invoke("save_kategori_alokasi_modal", { data: newRecord(values) });
  },
  updateKategoriAlokasiModal(id: string, values: KategoriAlokasiModalValues) {
    return invoke("save_kategori_alokasi_modal", { data: updatedRecord(id, values) });
  },
  deleteKategoriAlokasiModal(id: string) {
    return invoke("delete_kategori_alokasi_modal", { kategoriId: id });
  },
};
