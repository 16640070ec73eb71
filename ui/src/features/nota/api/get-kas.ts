import { useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { asList } from "@/lib/records";
import { invoke } from "@/shell";

interface KasEntry {
  id: string;
  sisa?: number;
}

/** The cash accounts, under the key every screen shares. */
export function useKasList() {
  return useQuery({ queryKey: kasKeys.all, queryFn: async () => asList<KasEntry>(await invoke("get_kas", { filters: null })) });
}

/** The balance of one category's cash account; 0 when either is missing. */
export function kasBalance(kas: readonly KasEntry[] | undefined, kategoriId: string | null): number {
  const s = kategoriId ? kas?.find((k) => k.id === kategoriId)?.sisa : undefined;
  return typeof s === "number" && Number.isFinite(s) ? s : 0;
}
