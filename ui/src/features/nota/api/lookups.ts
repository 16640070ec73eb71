import { invoke } from "@/shell";

// The master data the nota screens offer in their choices: read through the same commands as the
// master-data screens, shaped only as far as these screens need.

export interface SupplierChoice {
  id: string;
  nama: string;
}

export interface BankAccountChoice {
  id: string;
  namaBank: string;
  noRekening: string;
}

const list = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

/** The active suppliers, at most `limit`. */
export async function getActiveSuppliers(limit = 100): Promise<SupplierChoice[]> {
  return list<SupplierChoice>(await invoke("get_suppliers", { filters: { isActive: true, limit } }));
}

/** The business's own bank accounts. */
export async function getBankAccounts(): Promise<BankAccountChoice[]> {
  return list<BankAccountChoice>(await invoke("get_bank_accounts", { filters: null }));
}
