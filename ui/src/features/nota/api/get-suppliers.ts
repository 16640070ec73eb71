import { invoke } from "@/shell";

export interface SupplierOption {
  id: string;
  nama: string;
}

/** The active suppliers for a filter, up to 500. */
export async function getActiveSuppliers(): Promise<SupplierOption[]> {
  const answer = await invoke("get_suppliers", { filters: { isActive: true, limit: 500 } });
  return (Array.isArray(answer) ? answer : []).filter(
    (s): s is SupplierOption => typeof s === "object" && s !== null && typeof (s as SupplierOption).id === "string",
  );
}
