// One of the business's own bank accounts as `get_bank_accounts` answers it; stands in until the
// generated command list types it.

export interface BankAccount {
  id: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isActive?: boolean | number | null;
  createdAt?: string;
  updatedAt?: string;
}
