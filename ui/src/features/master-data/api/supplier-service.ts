import { invoke } from "@/shell";
import { listFilters, paged, type Paged } from "@/lib/paging";
import { firstOrFail, newRecord, updatedRecord } from "./records";

export interface BankAccountLine {
  id?: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isPrimary: boolean;
  isActive?: boolean;
  action?: "create" | "update" | "delete";
}

export interface InsentifLine {
  id?: string;
  supplierId?: string;
  millId: string;
  millKode?: string;
  millNama?: string;
  insentifTipe: "tbs" | "brondolan";
  defaultInsentifHarga: number | string;
  action?: "create" | "update" | "delete";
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
  bankAccounts?: BankAccountLine[] | null;
  supplierDefaultInsentif?: InsentifLine[] | null;
  _embed?: { supplierDefaultInsentif?: InsentifLine[] | null } | null;
  createdAt?: string;
  updatedAt?: string;
}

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

export const supplierService = {
  async getSuppliers(f: SupplierListFilters = {}): Promise<Paged<Supplier>> {
    const filters = listFilters({
      search: f.search,
      isActive: f.isActive,
      hasKredit: f.hasKredit,
      hasReflasBelumDinota: f.hasReflasBelumDinota === true ? true : undefined,
      page: f.page,
      limit: f.limit,
    });
    return paged<Supplier>(await invoke("get_suppliers", { filters }), f.page, f.limit);
  },
  async getSupplierById(id: string): Promise<Supplier> {
    return firstOrFail<Supplier>(await invoke("get_suppliers", { id, filters: null }), "Relasi");
  },
  createSupplier(data: Record<string, unknown>) {
    return invoke("save_supplier", { data: newRecord(data) });
  },
  updateSupplier(id: string, data: Record<string, unknown>) {
    return invoke("save_supplier", { data: updatedRecord(id, data) });
  },
  deleteSupplier(id: string) {
    return invoke("delete_supplier", { supplierId: id });
  },
  async getLinkedBankAccounts(supplierId: string): Promise<LinkedBankAccount[]> {
    const rows = await invoke("get_supplier_bank_accounts", { supplierId });
    return Array.isArray(rows) ? (rows as LinkedBankAccount[]) : [];
  },
};
