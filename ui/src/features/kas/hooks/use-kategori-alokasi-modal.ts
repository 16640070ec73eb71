import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { useWrite } from "@/lib/use-write";
import { kategoriAlokasiModalService, type KategoriAlokasiModalValues } from "../api/kategori-alokasi-modal-service";

// The allocation categories' page: one page of ten by search text, and its three writes. Every
// read of the categories (the pickers' full list too) sits under one prefix that the writes reload.

export function useKategoriAlokasiModalQuery(page: number, search: string) {
  return useQuery({
    queryKey: [...kasKeys.kategoriAlokasiModal, page, search],
    queryFn: async () => {
      try {
        return await kategoriAlokasiModalService.getKategoriAlokasiModal({ page, limit: 10, search: search || undefined });
      } catch (error) {
        console.error("[KATEGORI-ALOKASI-MODAL-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
    placeholderData: keepPreviousData,
  });
}

export function useKategoriAlokasiModalMutations(done: { saved: () => void; deleted: () => void }) {
  const createMutation = useWrite({
    run: (v: KategoriAlokasiModalValues) => kategoriAlokasiModalService.createKategoriAlokasiModal(v),
    invalidates: [kasKeys.kategoriAlokasiModal],
    success: "Kategori Alokasi Modal berhasil ditambahkan",
    fallback: "Gagal menambahkan kategori alokasi modal",
    onDone: done.saved,
  });
  const updateMutation = useWrite({
    run: (v: { id: string; values: KategoriAlokasiModalValues }) => kategoriAlokasiModalService.updateKategoriAlokasiModal(v.id, v.values),
    invalidates: [kasKeys.kategoriAlokasiModal],
    success: "Kategori Alokasi Modal berhasil diupdate",
    fallback: "Gagal mengupdate kategori alokasi modal",
    onDone: done.saved,
  });
  const deleteMutation = useWrite({
    run: (id: string) => kategoriAlokasiModalService.deleteKategoriAlokasiModal(id),
    invalidates: [kasKeys.kategoriAlokasiModal],
    success: "Kategori Alokasi Modal berhasil dihapus",
    fallback: "Gagal menghapus kategori alokasi modal",
    onDone: done.deleted,
  });
  return { createMutation, updateMutation, deleteMutation };
}
