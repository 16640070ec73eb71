import { invokePending } from "@/shell";

export interface MillPajakRate {
  ppnPercent?: number | string | null;
  pphPercent?: number | string | null;
}

export const millPajakRateService = {
  /** The mill's PPN and PPh percent in force on a day ("yyyy-MM-dd"). */
  getEffective(millId: string, tanggal: string): Promise<MillPajakRate | null> {
    return invokePending<MillPajakRate | null>("get_mill_pajak_rate_effective", { millId, tanggal });
  },
};
