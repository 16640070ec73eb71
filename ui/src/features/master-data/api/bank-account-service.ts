import { useQuery } from "@tanstack/react-query";
import { invoke } from "@/shell";
import { asList, firstOrFail, newRecord } from "./records";

export interface BankAccount {
  id: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isActive?: boolean;
  createdAt?: string;
  updatedAt?: string;
}

export const bankAccountService = {
  async getBankAccounts(): Promise<BankAccount[]> {
    return asList<BankAccount>(await invoke("get_bank_accounts", { filters: null }));
  },
  async getBankAccountById(id: string): Promise<BankAccount> {
    return firstOrFail<BankAccount>(await invoke("get_bank_accounts", { id, filters: null }), "Bank Account");
  },
  createBankAccount(data: Omit<BankAccount, "id">) {
    return invoke("save_bank_account", { data: newRecord(data) });
  },
  async updateBankAccount(id: string, data: Partial<BankAccount>) {
    // The current record goes along, so a field the form does not show is kept.
    const current = await bankAccountService.getBankAccountById(id);
    return invoke("save_bank_account", { data: { ...current, ...data, id, updatedAt: new Date().toISOString() } });
  },
  deleteBankAccount(id: string) {
    return invoke("delete_bank_account", { bankAccountId: id });
  },
};

export const BANK_ACCOUNTS_KEY = ["bankAccounts"] as const;

/** The business's bank accounts, one request, shared by every screen that offers them. */
export function useBankAccounts() {
  return useQuery({
    queryKey: BANK_ACCOUNTS_KEY,
    queryFn: async () => {
      try {
        return await bankAccountService.getBankAccounts();
      } catch (error) {
        console.error("[BANK-ACCOUNT-PAGE] Error in queryFn:", error);
        throw error;
      }
    },
  });
}
