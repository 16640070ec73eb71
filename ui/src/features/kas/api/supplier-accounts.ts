import { supplierApi } from "@/entities/supplier/api";
import type { RelasiAccount } from "../lib/supplier-accounts";

/** The supplier's linked accounts as the local tables hold them; a failure is only logged. */
export async function linkedSupplierAccounts(supplierId: string): Promise<RelasiAccount[]> {
  try {
    const rows = await supplierApi.linkedBankAccounts(supplierId);
    return rows.map((r) => ({
      id: (r as { id?: string }).id ?? r.bankAccountId,
      namaBank: r.namaBank,
      noRekening: r.noRekening,
      atasNama: r.atasNama,
      isActive: r.isActive,
      isPrimary: r.isPrimary,
    }));
  } catch (error) {
    console.error("[TransferInternal] get_supplier_bank_accounts failed:", error);
    return [];
  }
}
