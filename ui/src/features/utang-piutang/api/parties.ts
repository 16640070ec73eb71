import { useQuery, type UseQueryResult } from "@tanstack/react-query";
import { millQueries } from "@/entities/mill/api";
import { supplierQueries } from "@/entities/supplier/api";

/** A supplier or a mill the ledger can name. */
export interface PartyOption {
  id: string;
  nama: string;
  kode?: string;
}

/** The active suppliers or mills the ledger can name, read only while `enabled`. */
export function useActiveParties(kind: "supplier" | "mill", enabled: boolean): UseQueryResult<PartyOption[]> {
  const suppliers = useQuery({ ...supplierQueries.active(200), enabled: enabled && kind === "supplier" });
  const mills = useQuery({ ...millQueries.rows({ isActive: true, limit: 200 }), enabled: enabled && kind === "mill" });
  return kind === "supplier" ? suppliers : mills;
}
