import { invoke } from "@/shell";
import { listFilters } from "@/lib/paging";
import { asList } from "@/lib/records";
import type { KategoriTransaksi } from "./queries";

// The transaction categories and the cash book, as their pages read and write them.

export type TipeKategori = "pendapatan" | "hpp" | "biaya_operasional";

export interface KategoriTransaksiParams {
  search?: string;
  tipe?: string;
  isActive?: boolean;
}

export interface KategoriTransaksiValues {
  kode: string;
  nama: string;
  tipe: TipeKategori;
  isActive?: boolean;
}

export interface BukuKasParams {
  tanggalFrom?: string;
  tanggalTo?: string;
  kategoriId?: string;
  search?: string;
  page?: number;
  limit?: number;
  sortBy?: string;
  sortOrder?: string;
}

/** One entry of the cash book. */
export interface BukuKasEntry {
  id?: string;
  tanggal?: string;
  noBukti?: string;
  kategori?: { nama?: string | null } | null;
  keterangan?: string | null;
  debit?: number | null;
  kredit?: number | null;
  saldo?: number | null;
  [key: string]: unknown;
}

export interface BukuKasMeta {
  page?: number;
  limit?: number;
  total?: number;
  totalPages?: number;
}

export interface BukuKasAnswer {
  data: BukuKasEntry[];
  meta: BukuKasMeta;
}

async function logged<T>(method: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(`[PEMBUKUAN-SERVICE] Error in ${method}:`, error);
    throw error;
  }
}

function asBukuKas(answer: unknown): BukuKasAnswer {
  const a = typeof answer === "object" && answer !== null ? (answer as { data?: unknown; meta?: unknown }) : {};
  const meta = typeof a.meta === "object" && a.meta !== null ? (a.meta as BukuKasMeta) : {};
  return { data: asList<BukuKasEntry>(a.data), meta };
}

export const kategoriTransaksiService = {
  getBukuKas(params: BukuKasParams = {}): Promise<BukuKasAnswer> {
    return logged("getBukuKas", async () => asBukuKas(await invoke("get_buku_kas", { filters: listFilters({ ...params }) })));
  },
  getKategoriTransaksi(params: KategoriTransaksiParams = {}): Promise<KategoriTransaksi[]> {
    return logged("getKategoriTransaksi", async () =>
      asList<KategoriTransaksi>(await invoke("get_kategori_transaksi", { filters: listFilters({ ...params }) })),
    );
  },
  getKategoriTransaksiById(id: string): Promise<KategoriTransaksi> {
    return logged("getKategoriTransaksiById", async () => {
      const found = (await kategoriTransaksiService.getKategoriTransaksi()).find((k) => k.id === id);
      if (!found) throw new Error("Kategori transaksi not found");
      return found;
    });
  },
  createKategoriTransaksi(values: KategoriTransaksiValues) {
    return logged("createKategoriTransaksi", () =>
      invoke("save_kategori_transaksi", { data: { ...values, isActive: values.isActive ?? true } }),
    );
  },
  updateKategoriTransaksi(id: string, values: Partial<KategoriTransaksiValues>) {
    return logged("updateKategoriTransaksi", () => invoke("save_kategori_transaksi", { data: { id, ...values } }));
  },
  deleteKategoriTransaksi(id: string) {
    return logged("deleteKategoriTransaksi", () => invoke("delete_kategori_transaksi", { id }));
  },
};
