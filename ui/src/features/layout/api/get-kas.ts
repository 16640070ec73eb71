import { useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { invokeIfRegistered } from "@/shell";

export interface KasEntry {
  id: string;
  nama?: string;
  sisa?: number;
}

/** The cash list (no id, no filters); unavailable until the cash book's commands land. */
export function useKasList() {
  return useQuery({
    queryKey: kasKeys.all,
    queryFn: () => invokeIfRegistered<KasEntry[]>("get_kas", { id: null, filters: null }),
  });
}
