import { beritaAcaraKeys as ba, beritaAcaraService, type InputPembayaranMillArgs } from "@/entities/berita-acara/api";
import { kasKeys } from "@/entities/kas/keys";
import { reflasKeys, reflasService } from "@/entities/reflas/api";
import { useWrite } from "@/lib/use-write";
import { useAuthStore } from "@/stores/auth-store";
import { updatePpnPph } from "./ppn-pph";
import { uploadFile } from "./upload-image";

export const PROOF_OFFLINE = "Bukti transfer hanya bisa diunggah saat online";

const R = reflasKeys.all;
const one = (v: { baId: string }) => [ba.one(v.baId)] as const;

export interface PembayaranMillInput extends Omit<InputPembayaranMillArgs, "buktiTransfer" | "createdBy"> {
  buktiFile?: File | null;
}

/** Every write of the berita acara screens, each with its texts and the caches it refreshes. */
export function useBeritaAcaraMutations() {
  const userId = useAuthStore((s) => s.user?.id);
  return {
    createBeritaAcaraMutation: useWrite({
      run: (record: Record<string, unknown>) => beritaAcaraService.createBeritaAcara(record),
      invalidates: [ba.lists, ba.ones],
      success: "Berita acara berhasil disimpan",
      fallback: "Gagal menyimpan berita acara",
    }),
    rekonsiliasiBAMutation: useWrite({
      run: (v: { baId: string; data?: unknown }) => beritaAcaraService.rekonsiliasiBA(v.baId),
      invalidates: [ba.ones, ba.lists, R],
      refetches: one,
      success: "Rekonsiliasi berhasil",
      fallback: "Gagal melakukan rekonsiliasi",
    }),
    batalRekonsiliasiMutation: useWrite({
      run: (v: { baId: string }) => beritaAcaraService.batalkanRekonsiliasi(v.baId),
      invalidates: [ba.ones, ba.lists, R],
      refetches: one,
      success: (r) => `Rekonsiliasi dibatalkan — ${r?.reflasDilepas ?? 0} reflas dilepas, ${r?.itemDireset ?? 0} item direset`,
      fallback: "Gagal membatalkan rekonsiliasi",
    }),
    deleteBeritaAcaraMutation: useWrite({
      run: (v: { baId: string }) => beritaAcaraService.deleteBeritaAcara(v.baId),
      invalidates: [ba.ones, ba.lists],
      success: "Berita Acara dihapus",
      fallback: "Gagal menghapus Berita Acara",
    }),
    createInvoiceMutation: useWrite({
      run: (v: { baId: string }) => beritaAcaraService.createInvoice(v.baId),
      invalidates: [ba.ones, ba.lists, ba.fakturPajaks],
      refetches: one,
      success: "Invoice & Faktur Pajak berhasil dibuat",
      fallback: "Gagal buat invoice. Pastikan semua item BA sudah matched.",
    }),
    updatePpnPphMutation: useWrite({
      run: (v: { baId: string; ppnPercent: number; pphPercent: number }, key) =>
        updatePpnPph(v.baId, { ppnPercent: v.ppnPercent, pphPercent: v.pphPercent }, key),
      invalidates: (v) => [ba.one(v.baId), ba.lists],
      refetches: one,
      success: "PPN/PPH berhasil diperbarui",
      fallback: "Gagal memperbarui PPN/PPH",
    }),
    linkManualBAItemMutation: useWrite({
      run: (v: { baId: string; data: { baItemId: string; reflasId: string; updateNoReflasToBA?: boolean } }) =>
        beritaAcaraService.linkManualBAItem(v.baId, v.data),
      invalidates: (v) => [ba.one(v.baId), R],
      refetches: one,
      success: "Item berhasil di-link manual",
      fallback: "Gagal link manual",
    }),
    undoNoReflasCorrectionMutation: useWrite({
      run: (v: { baId: string; reflasId: string }) => reflasService.undoNoReflasCorrection(v.reflasId),
      invalidates: (v) => [ba.one(v.baId), R],
      refetches: one,
      success: "Koreksi no_reflas dibatalkan",
      fallback: "Gagal membatalkan koreksi",
    }),
    kirimInvoiceMutation: useWrite({
      run: (v: { invoiceId: string; data: { tanggalKirim: string } }) => beritaAcaraService.kirimInvoice(v.invoiceId, v.data),
      invalidates: [ba.ones],
      refetches: () => [ba.ones],
      success: "Invoice & Faktur Pajak berhasil dikirim",
      fallback: "Gagal kirim invoice",
    }),
    inputPembayaranMillMutation: useWrite({
      run: async (v: { baId: string; data: PembayaranMillInput }) => {
        if (!userId) throw new Error("User not authenticated");
        const { buktiFile, ...rest } = v.data;
        // The proof goes to the server first and the payment keeps its address. The payment is
        // written on this device only, where a parked photo's address would never be replaced.
        const buktiTransfer = buktiFile ? await uploadFile("pembayaran-mill", rest.tanggalPembayaran, buktiFile) : null;
        if (buktiTransfer?.startsWith("pending://")) throw new Error(PROOF_OFFLINE);
        return beritaAcaraService.inputPembayaranMill(v.baId, { ...rest, buktiTransfer, createdBy: userId });
      },
      invalidates: (v) => [ba.one(v.baId), R, kasKeys.all],
      refetches: one,
      success: "Pembayaran dari Mill berhasil dicatat",
      fallback: "Gagal input pembayaran",
    }),
  };
}
