import { invoke } from "@/shell";

/** The margin the back end works out for a contract price and a supplier price. */
export function calculateMargin(hargaKontrak: number, hargaKeSupplier: number): Promise<number> {
  return invoke("calculate_margin", { hargaKontrak, hargaKeSupplier });
}
