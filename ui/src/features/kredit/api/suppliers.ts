import { useQuery } from "@tanstack/react-query";
import { supplierQueries } from "@/entities/supplier/api";
import type { Supplier } from "@/entities/supplier/types";

export type SupplierOption = Pick<Supplier, "id" | "nama">;

/** The active suppliers for the credit screens' pickers. */
export function useActiveSuppliers() {
  return useQuery(supplierQueries.active(100));
}
