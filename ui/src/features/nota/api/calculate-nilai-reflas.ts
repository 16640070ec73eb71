import { invoke } from "@/shell";

/** A delivery's value: (price + incentive) × net weight, as the back end works it out. */
export function calculateNilaiReflas(netto: number, hargaTbs: number, insentifHarga: number): Promise<number> {
  return invoke("calculate_nilai_reflas", { args: { netto, hargaTbs, insentifHarga } });
}
