import { useQuery } from "@tanstack/react-query";
import { bankAccountApi, bankAccountKeys, bankAccountQueries } from "@/entities/bank-account/api";
import type { BankAccount } from "@/entities/bank-account/types";
import { useWrite } from "@/lib/use-write";

/** What the bank account dialog sends. */
export interface BankAccountInput {
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isActive: boolean;
}

/** The accounts as the bank account screen reads them (a failed read is logged). */
export function useBankAccountList() {
  return useQuery({
    ...bankAccountQueries.all(),
    queryFn: async () => {
      try {
        return await bankAccountApi.all();
      } catch (error) {
        console.error("[BANK-ACCOUNT-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
  });
}

// The screen waits for the list to be read again before it says the save is done.
const WRITE = { invalidates: [bankAccountKeys.all], awaitRefetch: true } as const;

/** The bank account screen's saves; `saved` and `deleted` close what the screen had open. */
export function useBankAccountWrites({ saved, deleted }: { saved: () => void; deleted: () => void }) {
  const create = useWrite({
    ...WRITE,
    run: (f: BankAccountInput) => bankAccountApi.create(f),
    success: "Bank Account berhasil ditambahkan",
    fallback: "Gagal menambahkan bank account",
    onDone: saved,
  });
  const update = useWrite({
    ...WRITE,
    run: ({ id, f }: { id: string; f: BankAccountInput }) => bankAccountApi.update(id, f),
    success: "Bank Account berhasil diupdate",
    fallback: "Gagal mengupdate bank account",
    onDone: saved,
  });
  const remove = useWrite({
    ...WRITE,
    run: (a: BankAccount) => bankAccountApi.remove(a.id),
    success: "Bank Account berhasil dihapus",
    fallback: "Gagal menghapus bank account",
    onDone: deleted,
  });
  return { create, update, remove };
}
