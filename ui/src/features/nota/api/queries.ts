import { useQuery } from "@tanstack/react-query";
import { notaKeys } from "@/entities/nota/keys";
import { notaService } from "./nota-service";
import type { NotaListParams } from "./types";

export function useNotas(params: NotaListParams) {
  return useQuery({
    queryKey: notaKeys.list(params),
    queryFn: async () => {
      try {
        return await notaService.getNotas(params);
      } catch (error) {
        console.error("[NOTA-QUERY] Error in queryFn:", error);
        throw error;
      }
    },
    refetchOnMount: "always",
  });
}

export function useNota(notaId: string | undefined, enabled = true) {
  return useQuery({
    queryKey: notaKeys.one(notaId ?? ""),
    queryFn: async () => {
      try {
        if (!notaId) throw new Error("Nota ID is required");
        return await notaService.getNotaById(notaId);
      } catch (error) {
        console.error("[NOTA-QUERY] Error in queryFn:", error);
        throw error;
      }
    },
    enabled: enabled && !!notaId,
    refetchOnMount: "always",
    refetchOnWindowFocus: false,
  });
}
