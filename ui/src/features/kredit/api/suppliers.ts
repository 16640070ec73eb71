import { useQuery } from "@tanstack/react-query";
import { invoke } from "@/shell";

export interface SupplierOption {
  id: string;
  nama: string;
}

/** The active suppliers for the credit screens' pickers. */
export function useActiveSuppliers() {
  return useQuery({
    queryKey: ["suppliers", { isActive: true }],
    queryFn: async () => {
      const rows = await invoke("get_suppliers", { filters: { isActive: true, limit: 100 } });
      return Array.isArray(rows) ? (rows as SupplierOption[]) : [];
    },
  });
}
