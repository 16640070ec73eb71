import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { useWrite } from "@/lib/use-write";
import { alokasiModalHistoryService, type HistoryFilters } from "../api/transaksi-history-service";

// The allocation history's read (fetched again whenever a screen shows it) and the manual
// return of yesterday's remainders.

export function useAlokasiModalHistoryQuery(filters: HistoryFilters) {
  return useQuery({
    queryKey: [...kasKeys.alokasiModalHistory, filters],
    queryFn: async () => {
      try {
        return await alokasiModalHistoryService.getAlokasiModalHistory(filters);
      } catch (error) {
        console.error("[ALOKASI-MODAL-HISTORY] Error in queryFn:", error);
        throw error;
      }
    },
    staleTime: 0,
    placeholderData: keepPreviousData,
  });
}

export function useAlokasiModalHistoryMutations(done?: { onReturned?: () => void }) {
  const returnSisaMutation = useWrite({
    // The screen's return skips the reset-time gate: the owner asked for it now.
    run: () => alokasiModalHistoryService.returnSisaModal(true),
    invalidates: [kasKeys.alokasiModalHistory, kasKeys.all, kasKeys.totalSisaModal],
    success: (answer) => answer.message || "Return sisa modal berhasil dilakukan",
    fallback: "Gagal melakukan return sisa modal",
    onDone: () => done?.onReturned?.(),
  });
  const updateSisaMutation = useWrite({
    run: (v: { historyId: string; sisaBaru: number }) => alokasiModalHistoryService.updateAlokasiModalHistorySisa(v.historyId, v.sisaBaru),
    invalidates: [kasKeys.alokasiModalHistory],
    success: "Sisa alokasi modal berhasil di-update",
    fallback: "Gagal mengupdate sisa alokasi modal",
  });
  return { returnSisaMutation, updateSisaMutation };
}
