import { useQuery } from "@tanstack/react-query";
import { invoke } from "@/shell";
import { getLaporanPajakOperasional, type LaporanPajakLocalArgs, type LaporanPajakOperasional, type LaporanPajakOperasionalParams } from "@/lib/laporan-pajak";

/** The back end's own computation over the cash history (server first, local store offline). */
export async function laporanPajakOperasionalLokal(args: LaporanPajakLocalArgs): Promise<LaporanPajakOperasional> {
  const answer = await invoke("get_laporan_pajak_operasional", args ? { args } : {});
  return (answer ?? {}) as LaporanPajakOperasional;
}

export function useLaporanPajakOperasionalQuery(params: LaporanPajakOperasionalParams) {
  return useQuery({
    queryKey: ["laporan", "pajak-operasional", params],
    queryFn: async () => {
      try {
        return await getLaporanPajakOperasional(params, laporanPajakOperasionalLokal);
      } catch (error) {
        console.error("[LAPORAN-QUERY] Error in useLaporanPajakOperasionalQuery:", error);
        throw error;
      }
    },
  });
}
