import { useEffect, useState } from "react";
import { calculateNotaTotals } from "../api/calculate-nota-totals";

export interface NotaTotalsView {
  totalNilaiReflas: number;
  totalPotongan: number;
  totalHarusBayar: number;
}

const ZERO: NotaTotalsView = { totalNilaiReflas: 0, totalPotongan: 0, totalHarusBayar: 0 };

/** The summary of the nota being made, worked out by the back end; 0 until its first answer. */
export function useNotaTotals(totalNilaiReflas: number, totalPotongan: number): NotaTotalsView {
  const [view, setView] = useState<NotaTotalsView>(ZERO);
  useEffect(() => {
    let current = true;
    calculateNotaTotals(totalNilaiReflas, totalPotongan, 0)
      .then((t) => current && setView({ totalNilaiReflas, totalPotongan, totalHarusBayar: t.total_harus_bayar }))
      .catch((error: unknown) => {
        console.error("Error calculating nota totals:", error);
        if (current) setView({ totalNilaiReflas, totalPotongan, totalHarusBayar: totalNilaiReflas - totalPotongan });
      });
    return () => {
      current = false;
    };
  }, [totalNilaiReflas, totalPotongan]);
  return view;
}
