import { useQueryClient } from "@tanstack/react-query";
import { toast } from "@/lib/toast";
import { notaKeys } from "../api/queries";

/** After a payment made in place: the lists and the cash book read again, and the outcome told. */
export function usePaymentDone() {
  const client = useQueryClient();
  return (result: { newStatus?: string }) => {
    for (const queryKey of [notaKeys.lists, ["kas"], ["alokasi-modal-history"]]) void client.invalidateQueries({ queryKey });
    toast.success(result.newStatus === "lunas" ? "Nota telah LUNAS setelah verifikasi!" : "Verifikasi pembayaran berhasil. Modal telah dipotong.");
  };
}
