import { queryOptions } from "@tanstack/react-query";
import { invoke } from "@/shell";
import { asList, firstOrFail, newRecord } from "@/lib/records";
import type { BankAccount } from "./types";

export const bankAccountApi = {
  async all(): Promise<BankAccount[]> {
    return asList<BankAccount>(await invoke("get_bank_accounts", { filters: null }));
  },
  async byId(id: string): Promise<BankAccount> {
    return firstOrFail<BankAccount>(await invoke("get_bank_accounts", { id, filters: null }), "Bank Account");
  },
  create(data: Omit<BankAccount, "id">) {
    return invoke("save_bank_account", { data: newRecord(data) });
  },
  async update(id: string, data: Partial<BankAccount>) {
    // The current record goes along, so a field the form does not show is kept.
    const current = await bankAccountApi.byId(id);
    return invoke("save_bank_account", { data: { ...current, ...data, id, updatedAt: new Date().toISOString() } });
  },
  remove(id: string) {
    return invoke("delete_bank_account", { bankAccountId: id });
  },
};

export const bankAccountKeys = {
  all: ["bankAccounts"] as const,
};

export const bankAccountQueries = {
  /** Every account, one request shared by every screen that offers them. */
  all: () => queryOptions({ queryKey: bankAccountKeys.all, queryFn: bankAccountApi.all }),
};
