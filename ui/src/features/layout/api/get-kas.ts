import { useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { asList } from "@/lib/records";
import { invoke } from "@/shell";

export interface KasEntry {
  id: string;
  nama?: string;
  sisa?: number;
}

/** The cash list (no id, no filters), the same read every screen keeps under ["kas"]. */
export function useKasList() {
  return useQuery({
    queryKey: kasKeys.all,
    queryFn: async () => asList<KasEntry>(await invoke("get_kas", { filters: null })),
  });
}
