import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { asList, firstOrFail, newRecord, updatedRecord } from "./records";

export interface Mill {
  id: string;
  kode: string;
  nama: string;
  alamat?: string | null;
  kontakPic?: string | null;
  ptId?: string | null;
  ptNama?: string | null;
  isActive?: boolean;
  createdAt?: string;
  updatedAt?: string;
  hargaKontrakTerbaru?: number;
  tanggalHargaKontrak?: string;
}

export interface Perusahaan {
  id: string;
  nama: string;
  email?: string | null;
  alamat?: string | null;
  kontakPic?: string | null;
  noHp?: string | null;
  jumlahMill?: number;
  isActive?: boolean;
  mills?: Mill[] | null;
  createdAt?: string;
  updatedAt?: string;
}

export interface NamedListFilters {
  search?: string;
  isActive?: boolean;
  page?: number;
  limit?: number;
}

export const millService = {
  async getMills(f: NamedListFilters = {}): Promise<Paged<Mill>> {
    const filters = listFilters({ search: f.search, isActive: f.isActive, page: f.page, limit: f.limit });
    return paged<Mill>(await invoke("get_mills", { filters }), f.page, f.limit);
  },
  async getMillById(id: string): Promise<Mill> {
    return firstOrFail<Mill>(await invoke("get_mills", { id, filters: null }), "Mill");
  },
  createMill(data: Record<string, unknown>) {
    return invoke("save_mill", { data: newRecord(data) });
  },
  updateMill(id: string, data: Record<string, unknown>) {
    return invoke("save_mill", { data: updatedRecord(id, data) });
  },
  deleteMill(id: string) {
    return invoke("delete_mill", { millId: id });
  },
};

export const perusahaanService = {
  async getPerusahaan(f: NamedListFilters & { includeMills?: boolean } = {}): Promise<Paged<Perusahaan>> {
    const filters = listFilters({ search: f.search, isActive: f.isActive, page: f.page, limit: f.limit, includeMills: f.includeMills || undefined });
    return paged<Perusahaan>(await invoke("get_perusahaan", { filters }), f.page, f.limit);
  },
  async getPerusahaanById(id: string, withMills = false): Promise<Perusahaan> {
    const answer = await invoke("get_perusahaan", { id, filters: withMills ? { includeMills: true } : null });
    return firstOrFail<Perusahaan>(answer, "Perusahaan");
  },
  async getAllPerusahaan(): Promise<Perusahaan[]> {
    return asList<Perusahaan>(await invoke("get_perusahaan", { filters: { isActive: true, limit: 1000 } }));
  },
  createPerusahaan(data: Record<string, unknown>) {
    return invoke("save_perusahaan", { data: newRecord({ ...data, jumlahMill: 0 }) });
  },
  updatePerusahaan(id: string, data: Record<string, unknown>) {
    return invoke("save_perusahaan", { data: updatedRecord(id, data) });
  },
  deletePerusahaan(id: string) {
    return invoke("delete_perusahaan", { perusahaanId: id });
  },
};
