import { useWrite } from "@/lib/use-write";
import { utangPiutangService, type NewUtangPiutang, type UtangPiutang, type UtangPiutangCicilan } from "./utang-piutang-service";

/** What a change to one entry or its instalments reloads: every ledger list and every detail. */
const LEDGER_INVALIDATES = [["utang-piutang"], ["utang-piutang-detail"]] as const;

/** One instalment as the payment dialog records it. */
export interface NewCicilan {
  tanggal: string;
  nominal: number;
  catatan: string | null;
}

/** A new debt or receivable; `key` keeps a resend after a lost answer the same entry. */
export function useCreateUtangPiutang(done: () => void) {
  return useWrite({
    run: (entry: NewUtangPiutang, key) => utangPiutangService.create(entry, key),
    invalidates: [["utang-piutang"]],
    success: "Tersimpan",
    fallback: "Gagal menyimpan",
    onDone: done,
  });
}

export function useRemoveUtangPiutang(done: () => void) {
  return useWrite({
    run: (e: UtangPiutang) => utangPiutangService.remove(e.id),
    invalidates: [["utang-piutang"]],
    success: "Dihapus",
    fallback: "Gagal menghapus",
    onDone: done,
  });
}

/** One instalment on `entryId`; the toast says when it paid the entry off. */
export function useAddCicilan(entryId: string, done: () => void) {
  return useWrite({
    run: (c: NewCicilan, key) => utangPiutangService.addPembayaran(entryId, c, key),
    invalidates: LEDGER_INVALIDATES,
    success: (answer) => (answer.status === "lunas" ? "Lunas! 🎉" : "Pembayaran dicatat"),
    fallback: "Gagal mencatat pembayaran",
    onDone: done,
  });
}

export function useRemoveCicilan(entryId: string) {
  return useWrite({
    run: (c: UtangPiutangCicilan) => utangPiutangService.removePembayaran(entryId, c.id),
    invalidates: LEDGER_INVALIDATES,
    success: "Cicilan dihapus",
    fallback: "Gagal menghapus cicilan",
  });
}
