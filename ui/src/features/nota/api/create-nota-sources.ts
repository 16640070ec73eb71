import type { ActiveDebt, PickedReflas } from "../lib/create-nota-form";
import type { PriceLookups } from "./create-nota-args";

// What the create-nota screen reads from the suppliers, mills, deliveries, price tables and the
// debts ledger. Those belong to other features, so the route hands their readers in.

export interface SupplierOption {
  id: string;
  nama: string;
  totalKreditAktif?: number | null;
}

export interface MillOption {
  id: string;
  kode: string;
  nama?: string;
}

export interface CreateNotaSources extends PriceLookups {
  /** Active suppliers with deliveries waiting for a nota. */
  suppliersWithOpenReflas: () => Promise<SupplierOption[]>;
  activeMills: () => Promise<MillOption[]>;
  /** The supplier's deliveries waiting for a nota ("belum_dinota"), at most 50. */
  openReflas: (supplierId: string, search: string) => Promise<PickedReflas[]>;
  /** The supplier's ledger entries with something left to pay. */
  activeDebts: (supplierId: string) => Promise<ActiveDebt[]>;
}
