import { useQuery } from "@tanstack/react-query";
import {
  laporanService,
  type KreditParams,
  type LabaParams,
  type ReflasNotaParams,
} from "@/lib/laporan-service";

// The report screens' query hooks over `laporanService`: one cache entry per report and
// parameters, a failure logged under the hook's name and passed on to the screen.

function logged<T>(hook: string, read: () => Promise<T>): () => Promise<T> {
  return async () => {
    try {
      return await read();
    } catch (error) {
      console.error(`[LAPORAN-QUERY] Error in ${hook}:`, error);
      throw error;
    }
  };
}

export const laporanKeys = {
  reflasNota: (params: ReflasNotaParams) => ["laporan-reflas-nota", params] as const,
  laba: (params: LabaParams) => ["laporan-laba", params] as const,
  kredit: (params: KreditParams) => ["laporan-kredit", params] as const,
};

export function useLaporanReflasNotaQuery(params: ReflasNotaParams = {}) {
  return useQuery({
    queryKey: laporanKeys.reflasNota(params),
    queryFn: logged("useLaporanReflasNotaQuery", () => laporanService.getLaporanReflasNota(params)),
  });
}

export function useLaporanLabaQuery(params: LabaParams = {}) {
  return useQuery({
    queryKey: laporanKeys.laba(params),
    queryFn: logged("useLaporanLabaQuery", () => laporanService.getLaporanLaba(params)),
  });
}

export function useLaporanKreditQuery(params: KreditParams = {}) {
  return useQuery({
    queryKey: laporanKeys.kredit(params),
    queryFn: logged("useLaporanKreditQuery", () => laporanService.getLaporanKredit(params)),
  });
}
