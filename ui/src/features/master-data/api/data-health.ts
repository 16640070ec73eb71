import { useQuery } from "@tanstack/react-query";
import { invokeIfRegistered } from "@/shell";

export type MasterType = "harga_tbs" | "harga_brondolan" | "harga_berat_mentah" | "mill_pajak_rate";

export interface MillMissingMaster {
  millId: string;
  millKode?: string;
  millNama?: string;
  reflasCount?: number;
}

/** Mills with deliveries but no row of the price table; none until the data-health checks land. */
export function useMillsMissingMaster(type: MasterType) {
  return useQuery({
    queryKey: ["data-health", "mills-missing-master", type],
    staleTime: 15_000,
    queryFn: async () => {
      const r = await invokeIfRegistered<unknown>("get_data_health_mills_missing_master", { masterType: type });
      return r.available && Array.isArray(r.value) ? (r.value as MillMissingMaster[]) : [];
    },
  });
}
