import type { ActiveDebt } from "../lib/create-nota-form";

// What the create-nota screen reads from the debts ledger. The ledger belongs to another
// feature, so the route hands its reader in.

export interface CreateNotaSources {
  /** The supplier's ledger entries with something left to pay. */
  activeDebts: (supplierId: string) => Promise<ActiveDebt[]>;
}
