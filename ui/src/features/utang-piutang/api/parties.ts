import { useQuery } from "@tanstack/react-query";
import { invoke } from "@/shell";

export interface PartyOption {
  id: string;
  nama: string;
  kode?: string;
}

const rowsOf = (answer: unknown): PartyOption[] => (Array.isArray(answer) ? (answer as PartyOption[]) : []);

/** The active suppliers or mills the ledger can name, read only while `enabled`. */
export function useActiveParties(kind: "supplier" | "mill", enabled: boolean) {
  const suppliers = useQuery({
    queryKey: ["suppliers-active"],
    enabled: enabled && kind === "supplier",
    queryFn: async () => rowsOf(await invoke("get_suppliers", { filters: { isActive: true, limit: 200 } })),
  });
  const mills = useQuery({
    queryKey: ["mills-active"],
    enabled: enabled && kind === "mill",
    queryFn: async () => rowsOf(await invoke("get_mills", { filters: { isActive: true, limit: 200 } })),
  });
  return kind === "supplier" ? suppliers : mills;
}
