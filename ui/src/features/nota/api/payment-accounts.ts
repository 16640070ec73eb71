import { useQuery } from "@tanstack/react-query";
import { bankAccountQueries } from "@/entities/bank-account/api";
import type { BankAccount } from "@/entities/bank-account/types";
import { supplierQueries } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";

// The accounts a transfer names: the supplier's (its own list, or for older records the single
// bank fields) and the business's own.

/** An account as the payment dialog offers it. */
export type AccountChoice = Pick<BankAccount, "id" | "namaBank" | "noRekening" | "atasNama">;

export function useSupplierForPayment(supplierId: string | undefined, enabled: boolean) {
  return useQuery({ ...supplierQueries.one(supplierId ?? ""), enabled: enabled && !!supplierId });
}

export function useCompanyBankAccounts(enabled: boolean) {
  return useQuery({ ...bankAccountQueries.all(), enabled });
}

// Local copies keep flags as 0 and 1.
const active = (a: { isActive?: boolean | number | null }) => a.isActive === true || a.isActive === 1;

/** The supplier's accounts a transfer may go to. */
export function supplierAccounts(supplier: Supplier | undefined, company: readonly BankAccount[]): AccountChoice[] {
  if (!supplier) return [];
  if (supplier.bankAccounts && supplier.bankAccounts.length > 0) return supplier.bankAccounts.filter(active);
  if (supplier.namaBank && supplier.noRekening) {
    const bank = supplier.namaBank.toLowerCase();
    const match = company.find((a) => active(a) && a.noRekening === supplier.noRekening && a.namaBank.toLowerCase() === bank);
    return match ? [match] : [];
  }
  return [];
}

export const activeAccounts = (list: readonly BankAccount[]): BankAccount[] => list.filter(active);
