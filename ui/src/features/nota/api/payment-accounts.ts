import { useQuery } from "@tanstack/react-query";
import { invoke } from "@/shell";

// The accounts a transfer names: the supplier's (its own list, or for older records the single
// bank fields) and the business's own.

export interface BankAccountRef {
  id: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isActive?: boolean | number | null;
}

export interface PayeeSupplier {
  id: string;
  nama?: string;
  namaBank?: string | null;
  noRekening?: string | null;
  bankAccounts?: BankAccountRef[] | null;
}

const asList = <T>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

export function useSupplierForPayment(supplierId: string | undefined, enabled: boolean) {
  return useQuery({
    queryKey: ["supplier", supplierId ?? ""],
    queryFn: async (): Promise<PayeeSupplier> => {
      const rows = asList<PayeeSupplier>(await invoke("get_suppliers", { id: supplierId, filters: null }));
      if (!rows[0]) throw new Error("Relasi not found");
      return rows[0];
    },
    enabled: enabled && !!supplierId,
  });
}

export function useCompanyBankAccounts(enabled: boolean) {
  return useQuery({
    queryKey: ["bankAccounts"],
    queryFn: async () => asList<BankAccountRef>(await invoke("get_bank_accounts", { filters: null })),
    enabled,
  });
}

const active = (a: BankAccountRef) => a.isActive === true || a.isActive === 1;

/** The supplier's accounts a transfer may go to. */
export function supplierAccounts(supplier: PayeeSupplier | undefined, company: readonly BankAccountRef[]): BankAccountRef[] {
  if (!supplier) return [];
  if (supplier.bankAccounts && supplier.bankAccounts.length > 0) return supplier.bankAccounts.filter(active);
  if (supplier.namaBank && supplier.noRekening) {
    const bank = supplier.namaBank.toLowerCase();
    const match = company.find((a) => active(a) && a.noRekening === supplier.noRekening && a.namaBank.toLowerCase() === bank);
    return match ? [match] : [];
  }
  return [];
}

export const activeAccounts = (list: readonly BankAccountRef[]): BankAccountRef[] => list.filter(active);
