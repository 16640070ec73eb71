import { useMutation, useQueryClient } from "@tanstack/react-query";
import { beritaAcaraKeys, beritaAcaraService } from "@/entities/berita-acara/api";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { refreshAfterWrite } from "@/lib/write-refresh";

export const ALREADY_INVOICED =
  "Satu atau lebih BA yang dipilih sudah punya invoice. Silakan muat ulang daftar (klik Muat ulang) lalu pilih hanya BA yang belum punya invoice.";

/** One e-Faktur for the chosen BA; none left to send is refused before the call. */
export function useCreateEfaktur(onDone: () => void) {
  const client = useQueryClient();
  return useMutation({
    retry: false,
    mutationFn: async ({ ids, total }: { ids: string[]; total: number }) => {
      if (ids.length === 0) throw new Error(ALREADY_INVOICED);
      return beritaAcaraService.createEfakturForMultipleBA({ baIds: ids, ...(total > 0 ? { totalTagihan: total } : {}) });
    },
    onSuccess: (r) => {
      toast.success(`e-Faktur dibuat: ${r?.noFakturPajak ?? ""} (Invoice: ${r?.noInvoice ?? ""})`);
      void refreshAfterWrite(client, [beritaAcaraKeys.lists, beritaAcaraKeys.fakturPajakTagihan]);
      onDone();
    },
    onError: (error) => {
      const text = getErrorMessage(error, "Gagal membuat e-Faktur");
      toast.error(/already has an invoice|Only BAs without invoice/.test(text) ? ALREADY_INVOICED : text);
    },
  });
}
