import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useWrite } from "@/lib/use-write";
import { kategoriTransaksiService, type BukuKasParams, type KategoriTransaksiValues } from "../api/kategori-transaksi-service";

// The transaction categories' writes and the cash book's pages.

export function useKategoriTransaksiMutations(done: { saved: () => void; deleted: () => void }) {
  const invalidates = [["kategoriTransaksi"]] as const;
  const createKategoriMutation = useWrite({
    run: (v: KategoriTransaksiValues) => kategoriTransaksiService.createKategoriTransaksi(v),
    invalidates,
    success: "Kategori Transaksi berhasil ditambahkan",
    fallback: "Gagal menambahkan kategori transaksi",
    onDone: done.saved,
  });
  const updateKategoriMutation = useWrite({
    run: (v: { id: string; values: Partial<KategoriTransaksiValues> }) => kategoriTransaksiService.updateKategoriTransaksi(v.id, v.values),
    invalidates,
    success: "Kategori Transaksi berhasil diupdate",
    fallback: "Gagal mengupdate kategori transaksi",
    onDone: done.saved,
  });
  const deleteKategoriMutation = useWrite({
    run: (id: string) => kategoriTransaksiService.deleteKategoriTransaksi(id),
    invalidates,
    success: "Kategori Transaksi berhasil dihapus",
    fallback: "Gagal menghapus kategori transaksi",
    onDone: done.deleted,
  });
  return { createKategoriMutation, updateKategoriMutation, deleteKategoriMutation };
}

export function useBukuKasQuery(filters: BukuKasParams) {
  return useQuery({
    queryKey: ["bukuKas", filters],
    queryFn: async () => {
      try {
        return await kategoriTransaksiService.getBukuKas(filters);
      } catch (error) {
        console.error("[PEMBUKUAN-QUERY] Error in useBukuKasQuery:", error);
        throw error;
      }
    },
    placeholderData: keepPreviousData,
  });
}
