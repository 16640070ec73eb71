import { useEffect, useState } from "react";
import { findHargaTbsForDate } from "@/entities/harga/api";
import { calculateNilaiReflas } from "../api/calculate-nilai-reflas";
import { calculateNotaTotals } from "../api/calculate-nota-totals";
import { settledHargaTbs, type PriceLookups } from "../api/create-nota-args";
import { notaSums, savedValueTerms, type CartRow } from "../lib/create-nota-form";

export interface NotaTotalsView {
  /** Each row's value as the nota will book it (whole rupiah), or nothing when it has none. */
  rowValues: (number | undefined)[];
  totalNilaiReflas: number;
  totalPotongan: number;
  totalHarusBayar: number;
}

const ZERO: NotaTotalsView = { rowValues: [], totalNilaiReflas: 0, totalPotongan: 0, totalHarusBayar: 0 };

type TbsPrices = Pick<PriceLookups, "findHargaTbsForDate">;
const PRICE_TABLE: TbsPrices = { findHargaTbsForDate };

/**
 * A row's value as the saved nota books it: at the TBS price the save settles (a delivery without
 * one of its own takes the price table's), never the delivery's value at another price.
 */
export async function savedRowValue(
  row: CartRow,
  prices: TbsPrices = PRICE_TABLE,
  nilai: typeof calculateNilaiReflas = calculateNilaiReflas,
): Promise<number | undefined> {
  let harga: number | undefined;
  try {
    harga = await settledHargaTbs(row, prices);
  } catch {
    harga = undefined;
  }
  const terms = savedValueTerms(row, harga);
  if (!terms) return row.nilaiReflas;
  let sum = 0;
  for (const t of terms) sum += await nilai(t.netto, t.hargaTbs, t.insentifHarga);
  return Math.round(sum);
}

/**
 * The summary of the nota being made, worked out by the back end over what will be saved: each
 * row at its price plus the incentive the user set, less the deductions. 0 until its first answer.
 */
export function useNotaTotals(rows: readonly CartRow[], potongan: readonly { nominal?: number }[]): NotaTotalsView {
  const [view, setView] = useState<NotaTotalsView>(ZERO);
  const key = JSON.stringify({
    rows: rows.map((r) => [r.id, r.millId, r.tanggalReflas, r.hargaTbs, r.insentifHarga, r.netto, r.beratMasak, r.beratMentah, r.hargaBeratMentah, r.nilaiReflas]),
    potongan: potongan.map((p) => p.nominal),
  });
  useEffect(() => {
    let current = true;
    const run = async () => {
      const rowValues = await Promise.all(rows.map((r) => savedRowValue(r)));
      const { totalNilaiReflas, totalPotongan } = notaSums(
        rowValues.map((nilaiReflas) => ({ nilaiReflas })),
        potongan,
      );
      try {
        const t = await calculateNotaTotals(totalNilaiReflas, totalPotongan, 0);
        if (current) setView({ rowValues, totalNilaiReflas, totalPotongan, totalHarusBayar: t.total_harus_bayar });
      } catch (error) {
        console.error("Error calculating nota totals:", error);
        if (current) setView({ rowValues, totalNilaiReflas, totalPotongan, totalHarusBayar: totalNilaiReflas - totalPotongan });
      }
    };
    run().catch((error: unknown) => console.error("Error calculating nota totals:", error));
    return () => {
      current = false;
    };
    // `key` stands for the figures of `rows` and `potongan`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return view;
}
