import { useQueryClient } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { notaKeys } from "@/entities/nota/keys";
import { toast } from "@/lib/toast";

/** After a payment made in place: the lists and the cash book read again, and the outcome told. */
export function usePaymentDone() {
  const client = useQueryClient();
  return (result: { newStatus?: string }) => {
    for (const queryKey of [notaKeys.lists, kasKeys.all, kasKeys.alokasiModalHistory]) void client.invalidateQueries({ queryKey });
    toast.success(result.newStatus === "lunas" ? "Nota telah LUNAS setelah verifikasi!" : "Verifikasi pembayaran berhasil. Modal telah dipotong.");
  };
}
