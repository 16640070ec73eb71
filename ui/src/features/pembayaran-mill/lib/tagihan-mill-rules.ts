import { yearRange } from "../hooks/use-mill-payment-filter";
import type { TagihanMillRincian, TagihanReflasItem } from "@/lib/laporan-billing-types";

// The mill bill screen's own rules: the percentages it sends, the year it asks for, what it
// counts in the breakdown and the name of its PDF.

export type TagihanItem = TagihanReflasItem;
export type TagihanRincian = TagihanMillRincian;

export const DEFAULT_PPN_PERCENT = 11;
export const DEFAULT_PPH_PERCENT = 0.25;

/** A typed percentage: taken when it reads as a number from 0 to 100, else the previous one stays. */
export function acceptPercent(typed: string, previous: number): number {
  const t = typed.trim();
  if (t === "" || !/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t)) return previous;
  const n = Number(t);
  return Number.isFinite(n) && n >= 0 && n <= 100 ? n : previous;
}

/** "Semua tahun" (null), the current year and the two before it. */
export function tagihanYearOptions(now: Date = new Date()): (number | null)[] {
  const y = now.getFullYear();
  return [null, y, y - 1, y - 2];
}

/** The dates a chosen year sends; none for all years. */
export function tagihanDates(tahun: number | null): { tanggalFrom?: string; tanggalTo?: string } {
  if (tahun === null) return {};
  const { from, to } = yearRange(tahun);
  return { tanggalFrom: from, tanggalTo: to };
}

const asNumber = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function allItems(rincian: TagihanRincian | null | undefined): TagihanItem[] {
  const mills = Array.isArray(rincian?.rincianPerMill) ? rincian.rincianPerMill : [];
  return mills.flatMap((m) => (Array.isArray(m.items) ? m.items : []));
}

/** The deliveries neither in a berita acara nor ticked as paid by the mill. */
export function unreconciledCount(rincian: TagihanRincian | null | undefined): number {
  return allItems(rincian).filter((i) => !i.dariBa && !i.paidByMill).length;
}

const grouping = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 20, signDisplay: "negative" });

/** An amount with Indonesian grouping as it is, not rounded (the summary line). */
export function groupedAsIs(value: unknown): string {
  return grouping.format(asNumber(value));
}

