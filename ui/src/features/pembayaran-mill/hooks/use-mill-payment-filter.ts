import { useState } from "react";
import { toCalendarDay } from "@/lib/calendar-day";

/** The filter of the mill payment screens: a company, maybe one of its mills, and a period. */
export interface MillPaymentFilter {
  ptId: string;
  millId: string;
  tahun: number | null;
  tanggalFrom: string;
  tanggalTo: string;
  ppnPercent: number;
  pphPercent: number;
}

/** A year's first and last day. */
export function yearRange(year: number): { from: string; to: string } {
  return { from: `${year}-01-01`, to: `${year}-12-31` };
}

const yearDates = (year: number) => {
  const { from, to } = yearRange(year);
  return { tanggalFrom: from, tanggalTo: to };
};

export function initialMillPaymentFilter(today: Date = new Date()): MillPaymentFilter {
  const year = today.getFullYear();
  return { ptId: "", millId: "", tahun: year, ...yearDates(year), ppnPercent: 11, pphPercent: 0.25 };
}

export interface MillPaymentFilterState {
  filter: MillPaymentFilter;
  /** A new company clears the mill. */
  setPt: (ptId: string) => void;
  setMill: (millId: string) => void;
  setRange: (tanggalFrom: string, tanggalTo: string) => void;
  setYear: (tahun: number | null) => void;
  reset: () => void;
}

export function useMillPaymentFilter(): MillPaymentFilterState {
  const [filter, setFilter] = useState<MillPaymentFilter>(() => initialMillPaymentFilter());
  return {
    filter,
    setPt: (ptId) => setFilter((f) => ({ ...f, ptId, millId: "" })),
    setMill: (millId) => setFilter((f) => ({ ...f, millId })),
    setRange: (tanggalFrom, tanggalTo) => setFilter((f) => ({ ...f, tanggalFrom, tanggalTo })),
    setYear: (tahun) => setFilter((f) => ({ ...f, tahun, ...(tahun === null ? { tanggalFrom: "", tanggalTo: "" } : yearDates(tahun)) })),
    reset: () => setFilter(initialMillPaymentFilter()),
  };
}

/** The year of the settlement report: that of the end date, else the filter's, else this year. */
export function settlementYear(f: MillPaymentFilter, today: Date = new Date()): number {
  if (f.tanggalTo) return Number(f.tanggalTo.slice(0, 4));
  return f.tahun ?? today.getFullYear();
}

/** The presets of the period: today, the last seven days, this month, last month. */
export function presetRanges(today: Date = new Date()): { label: string; from: string; to: string }[] {
  const day = (d: Date) => toCalendarDay(d);
  const back = (n: number) => new Date(today.getFullYear(), today.getMonth(), today.getDate() - n);
  const monthStart = new Date(today.getFullYear(), today.getMonth(), 1);
  const monthEnd = new Date(today.getFullYear(), today.getMonth() + 1, 0);
  const lastStart = new Date(today.getFullYear(), today.getMonth() - 1, 1);
  const lastEnd = new Date(today.getFullYear(), today.getMonth(), 0);
  return [
    { label: "Hari Ini", from: day(today), to: day(today) },
    { label: "7 Hari", from: day(back(6)), to: day(today) },
    { label: "Bulan Ini", from: day(monthStart), to: day(monthEnd) },
    { label: "Bulan Kemarin", from: day(lastStart), to: day(lastEnd) },
  ];
}
