import { format } from "date-fns";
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
  return tahun === null ? {} : { tanggalFrom: `${tahun}-01-01`, tanggalTo: `${tahun}-12-31` };
}

const asNumber = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The contract price shown per delivery: DPP / netto rounded, 0 without netto. */
export function contractPrice(item: Pick<TagihanItem, "dpp" | "netto">): number {
  const netto = asNumber(item.netto);
  return netto > 0 ? Math.round(asNumber(item.dpp) / netto) : 0;
}

export function allItems(rincian: TagihanRincian | null | undefined): TagihanItem[] {
  const mills = Array.isArray(rincian?.rincianPerMill) ? rincian.rincianPerMill : [];
  return mills.flatMap((m) => (Array.isArray(m.items) ? m.items : []));
}

/** The deliveries neither in a berita acara nor ticked as paid by the mill. */
export function unreconciledCount(rincian: TagihanRincian | null | undefined): number {
  return allItems(rincian).filter((i) => !i.dariBa && !i.paidByMill).length;
}

/** The PDF's name; a run of blanks in the company's name becomes one hyphen. */
export function tagihanPdfFileName(ptNama: string, now: Date = new Date()): string {
  return `Update-Tagihan-Pembayaran-TBS-${(ptNama ?? "").trim().replace(/\s+/g, "-")}-${format(now, "yyyyMMdd")}.pdf`;
}

const grouping = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 20, signDisplay: "negative" });

/** An amount with Indonesian grouping as it is, not rounded (the summary line). */
export function groupedAsIs(value: unknown): string {
  return grouping.format(asNumber(value));
}

const wholeNearest = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0, signDisplay: "negative" });

/** An amount rounded to a whole number, Indonesian grouping, no currency sign. */
export function formatAngka(value: unknown): string {
  return wholeNearest.format(Math.round(asNumber(value)));
}
