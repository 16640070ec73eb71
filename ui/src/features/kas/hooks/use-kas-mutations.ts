import { kasKeys } from "@/entities/kas/keys";
import { useWrite } from "@/lib/use-write";
import {
  kasService,
  type AmbilModalValues,
  type PengeluaranOperasionalValues,
  type TambahRealisasiValues,
  type TransferInternalValues,
  type TransferKasValues,
  type UpdateRealisasiValues,
} from "../api/kas-service";

// The capital writes of the cash-book screens: what each reloads, and its words either way. Each
// carries the key of the user's action, so a repeat after a lost answer books the money once.

export function useKasMutations(done?: { onSuccess?: () => void }) {
  const onDone = () => done?.onSuccess?.();
  const ambilModalMutation = useWrite({
    run: (v: AmbilModalValues, key) => kasService.ambilModal(v, key),
    invalidates: [kasKeys.all, kasKeys.totalSisaModal, kasKeys.alokasiModalHistory, kasKeys.dashboard],
    success: "Modal berhasil diambil",
    fallback: "Gagal mengambil modal",
    onDone,
  });
  const transferKasMutation = useWrite({
    run: (v: TransferKasValues, key) => kasService.transferKas(v, key),
    invalidates: [kasKeys.all, kasKeys.dashboard],
    success: "Transfer kas berhasil",
    fallback: "Gagal melakukan transfer kas",
    onDone,
  });
  const transferInternalMutation = useWrite({
    run: (v: TransferInternalValues, key) => kasService.transferInternal(v, key),
    invalidates: (v: TransferInternalValues) => [
      kasKeys.all,
      kasKeys.laporanHarianPembukuanAll,
      kasKeys.alokasiModalHistory,
      kasKeys.dashboard,
      ...(v.titipDanaSupplierId ? [kasKeys.utangPiutang] : []),
    ],
    success: (_r, v) =>
      v.titipDanaSupplierId
        ? "Transfer dicatat + titipan dana masuk piutang supplier (lihat Utang Piutang)"
        : "Transfer internal berhasil dicatat",
    fallback: "Gagal mencatat transfer internal",
    onDone,
  });
  const pengeluaranOperasionalMutation = useWrite({
    run: (v: PengeluaranOperasionalValues, key) => kasService.pengeluaranOperasional(v, key),
    invalidates: [kasKeys.all, kasKeys.alokasiModalHistory, kasKeys.dashboard],
    success: "Pengeluaran operasional berhasil dicatat",
    fallback: "Gagal mencatat pengeluaran operasional",
    onDone,
  });
  // The day's realisations: the report shows them, the history lists them.
  const realisasiInvalidates = [kasKeys.all, kasKeys.laporanHarianPembukuanAll, kasKeys.alokasiModalHistory, kasKeys.dashboard];
  const tambahRealisasiMutation = useWrite({
    run: (v: TambahRealisasiValues, key) => kasService.tambahRealisasi(v, key),
    invalidates: realisasiInvalidates,
    success: "Realisasi berhasil dicatat",
    fallback: "Gagal mencatat realisasi",
    onDone,
  });
  const updateRealisasiMutation = useWrite({
    run: (v: UpdateRealisasiValues) => kasService.updateRealisasi(v),
    invalidates: realisasiInvalidates,
    success: "Realisasi berhasil diupdate",
    fallback: "Gagal mengupdate realisasi",
    onDone,
  });
  return {
    ambilModalMutation,
    transferKasMutation,
    transferInternalMutation,
    pengeluaranOperasionalMutation,
    tambahRealisasiMutation,
    updateRealisasiMutation,
  };
}
