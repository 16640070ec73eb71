import { useQuery } from "@tanstack/react-query";
import { notaKeys } from "@/entities/nota/keys";
import { asList } from "@/lib/records";
import { notaService } from "./nota-service";

export interface KoreksiEntry {
  id?: string;
  createdAt?: string;
  createdBy?: string;
  createdByNama?: string;
  action?: string;
  totalTagihanBefore?: number;
  totalTagihanAfter?: number;
}

/** The audit trail of a nota's corrections, read once it is unfolded. */
export function useKoreksiHistory(notaId: string, enabled: boolean) {
  return useQuery({
    queryKey: notaKeys.koreksiHistory(notaId),
    queryFn: async () => asList<KoreksiEntry>(await notaService.getKoreksiHistory(notaId)),
    enabled: enabled && !!notaId,
  });
}
