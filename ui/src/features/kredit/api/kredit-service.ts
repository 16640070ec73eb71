import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";

export type StatusKredit = "aktif" | "lunas";

export interface Kredit {
  id: string;
  supplierId: string;
  tanggalKredit: string;
  jenisKredit: string;
  nilaiAwal: number;
  totalTerpotong: number;
  sisa: number;
  status: StatusKredit | string;
  keterangan?: string | null;
  pelunasan?: unknown[];
  createdBy?: string;
  createdAt?: string;
  updatedAt?: string;
  supplier?: { id?: string; nama?: string | null } | null;
}

/** What the user enters for a credit, on the dialog and on the entry form alike. */
export interface KreditInput {
  supplierId: string;
  tanggalKredit: string;
  jenisKredit: string;
  nilaiAwal: number;
  keterangan?: string;
}

export interface KreditListParams {
  page?: number;
  limit?: number;
  search?: string;
  supplierId?: string;
  status?: string;
  jenisKredit?: string;
}

const nowIso = () => new Date().toISOString();

export const kreditService = {
  async list(p: KreditListParams = {}): Promise<Paged<Kredit>> {
    const filters = listFilters({
      search: p.search,
      supplierId: p.supplierId,
      status: p.status,
      jenisKredit: p.jenisKredit,
      page: p.page,
      limit: p.limit,
    });
    return paged<Kredit>(await invoke("get_kredits", { filters }), p.page, p.limit);
  },

  async getById(id: string): Promise<Kredit> {
    const rows = await invoke("get_kredits", { id, filters: null });
    if (!Array.isArray(rows) || rows.length === 0) throw new Error("Kredit not found");
    return rows[0] as Kredit;
  },

  create(input: KreditInput) {
    const now = nowIso();
    const record: Kredit = {
      id: crypto.randomUUID(),
      ...input,
      totalTerpotong: 0,
      sisa: input.nilaiAwal,
      status: "aktif",
      pelunasan: [],
      createdBy: "",
      createdAt: now,
      updatedAt: now,
    };
    return invoke("save_kredit", { data: record });
  },

  // The deducted total, remainder and status stay as stored: the server owns them.
  async update(id: string, input: KreditInput) {
    const current = await kreditService.getById(id);
    return invoke("save_kredit", { data: { ...current, ...input, id, updatedAt: nowIso() } });
  },
};
