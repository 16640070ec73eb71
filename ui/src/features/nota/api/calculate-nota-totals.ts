import { invoke } from "@/shell";

export interface NotaTotals {
  total_harus_bayar: number;
  sisa_belum_bayar: number;
  is_lunas: boolean;
}

/** A preview of a nota's totals; the server computes the real ones when the nota is saved. */
export function calculateNotaTotals(totalNilaiReflas: number, totalPotongan: number, totalTerbayar: number): Promise<NotaTotals> {
  return invoke("calculate_nota_totals", { args: { totalNilaiReflas, totalPotongan, totalTerbayar } });
}
