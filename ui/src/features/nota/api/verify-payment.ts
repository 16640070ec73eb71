import { useMutation, useQueryClient } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { notaKeys } from "@/entities/nota/keys";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { setLocalAction } from "@/lib/local-actions";
import { toast } from "@/lib/toast";
import { refreshAfterWrite } from "@/lib/write-refresh";
import { notaService, type VerifyPembayaranInput, type VerifyPembayaranResult } from "./nota-service";

/** What a payment changes: the nota, every list, the capital history (and the cash book, read at once). */
const PAYMENT_INVALIDATES = (notaId: string) => [notaKeys.one(notaId), notaKeys.lists, kasKeys.alokasiModalHistory] as const;
const PAYMENT_REFETCHES = [kasKeys.all] as const;

export interface VerifyPaymentOptions {
  notaId: string;
  /** Only a proof for a payment already recorded. */
  proofOnly: boolean;
  onSuccess?: (result: { newStatus?: string }) => void;
  close: () => void;
}

/** The payment's one write: sent under the action's key, so a repetition after a lost answer books once. */
export function useVerifyPayment({ notaId, proofOnly, onSuccess, close }: VerifyPaymentOptions) {
  const queryClient = useQueryClient();
  const actionKeys = useActionKeys();
  return useMutation({
    mutationFn: (input: VerifyPembayaranInput) =>
      notaService.verifyPembayaran(notaId, { ...input, idempotencyKey: actionKeys.keyFor({ notaId, ...input }) }),
    onSettled: (_answer, error) => actionKeys.settle(error ?? undefined),
    onSuccess: (result: VerifyPembayaranResult) => {
      console.log("[PAYMENT-DIALOG] verification success", { notaId, newStatus: result.newStatus });
      // The server's echo of this payment is not announced back to the one who made it.
      setLocalAction("payment_added", notaId);
      setLocalAction("nota_status_changed", notaId);
      if (result.warning) toast.warning(result.warning);
      else toast.success("Verifikasi pembayaran berhasil — modal telah dipotong");
      try {
        // Here and in every other window: the payment window's opener shows the same nota and balance.
        void refreshAfterWrite(queryClient, PAYMENT_INVALIDATES(notaId), PAYMENT_REFETCHES);
        console.log("[PAYMENT-DIALOG] caches marked stale");
        onSuccess?.({ newStatus: result.newStatus });
      } catch (error) {
        console.error("[PAYMENT-DIALOG] after-success step failed:", getErrorMessage(error));
      } finally {
        close();
      }
    },
    onError: (error) => {
      console.error("[PAYMENT-DIALOG] verification failed:", getErrorMessage(error));
      toast.error(getErrorMessage(error, proofOnly ? "Gagal verifikasi pembayaran" : "Gagal menambah pembayaran"));
    },
  });
}
