// A supplier (shown as "Relasi") as `get_suppliers` answers it. These records stand in until the
// generated command list types the answer.

/** One of the supplier's own bank accounts, as the supplier's read carries them. */
export interface SupplierBankAccount {
  id: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isPrimary?: boolean;
  isActive?: boolean;
}

/** A default incentive of the supplier at one mill, for TBS or brondolan. */
export interface SupplierIncentive {
  id?: string;
  supplierId?: string;
  millId: string;
  millKode?: string;
  millNama?: string;
  insentifTipe: "tbs" | "brondolan";
  defaultInsentifHarga: number | string;
}

export interface Supplier {
  id: string;
  nama: string;
  alamat?: string | null;
  noHp?: string | null;
  noRekening?: string | null;
  namaBank?: string | null;
  namaRekening?: string | null;
  isActive?: boolean;
  totalKreditAktif?: number | null;
  bankAccounts?: SupplierBankAccount[] | null;
  supplierDefaultInsentif?: SupplierIncentive[] | null;
  _embed?: { supplierDefaultInsentif?: SupplierIncentive[] | null } | null;
  createdAt?: string;
  updatedAt?: string;
}

/** A row of `get_supplier_bank_accounts`: an account linked to the supplier. */
export interface LinkedBankAccount {
  bankAccountId: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isPrimary: boolean | number;
  isActive?: boolean | number;
}

export interface SupplierListFilters {
  search?: string;
  isActive?: boolean;
  hasKredit?: boolean;
  hasReflasBelumDinota?: boolean;
  page?: number;
  limit?: number;
}
