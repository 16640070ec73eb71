// The figures and texts of the mill payment screens, worked out from the server's reports.
import { fromCalendarDay } from "@/lib/calendar-day";
import type { TagihanMill, TagihanMillRincian } from "@/lib/laporan-billing-types";
import type { BaForAllocation, Komponen, Pool, PoolAllocation } from "../api/mill-payment-service";
import { formatDate } from "@/lib/format";

const grouping = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0 });

export const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** Billing amounts: whole rupiah, halves away from zero, grouped ("1.234.567"). */
export function rupiahNearest(v: unknown): string {
  const n = num(v);
  return grouping.format(Math.sign(n) * Math.round(Math.abs(n)));
}

/** Settlement amounts: rounded up to whole rupiah (1500.2 is "1.501"). */
export function rupiahUp(v: unknown): string {
  return grouping.format(Math.ceil(num(v)));
}

/** Netto and DPP of the billing table: at most three decimals after a comma; "-" for no number. */
export function decimal3(v: unknown): string {
  if (typeof v !== "number" || !Number.isFinite(v)) return "-";
  return v.toLocaleString("id-ID", { maximumFractionDigits: 3 });
}

/** A percent whole when whole, else two decimals, trailing zeros dropped (with a point). */
export function percentPlain(v: unknown): string {
  const n = num(v);
  if (Number.isInteger(n)) return String(n);
  return n.toFixed(2).replace(/0+$/, "").replace(/\.$/, "");
}

/** The contract price a reflas row implies: DPP over netto, rounded; 0 without netto. */
export function impliedPrice(dpp: unknown, netto: unknown): number {
  const n = num(netto);
  return n === 0 ? 0 : Math.round(num(dpp) / n);
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "Mei", "Jun", "Jul", "Agu", "Sep", "Okt", "Nov", "Des"];

/** "Jan 2025", or "Jan – Feb 2025" across months; "—" without a start. */
export function periodLabel(awal?: string | null, akhir?: string | null): string {
  const a = fromCalendarDay((awal ?? "").slice(0, 10));
  if (!a) return "—";
  const b = fromCalendarDay((akhir ?? "").slice(0, 10));
  const startMonth = MONTHS[a.getMonth()];
  if (!b || (a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth())) return `${startMonth} ${a.getFullYear()}`;
  return `${startMonth} – ${MONTHS[b.getMonth()]} ${b.getFullYear()}`;
}

/** "Rp 1.25M", "Rp 3.4jt", "Rp 950rb", or the grouped number below a thousand. */
export function shortAmount(v: unknown): string {
  const n = num(v);
  const a = Math.abs(n);
  if (a >= 1e9) return `Rp ${(n / 1e9).toFixed(2).replace(/\.00$/, "")}M`;
  if (a >= 1e6) return `Rp ${(n / 1e6).toFixed(1).replace(/\.0$/, "")}jt`;
  if (a >= 1e3) return `Rp ${Math.round(n / 1e3)}rb`;
  return `Rp ${grouping.format(n)}`;
}

/**
 * The period badge of the filter: "Semua periode" when a date is missing, one day "d MMM yyyy",
 * within a year "d MMM – d MMM yyyy", else both dates with their years.
 */
export function formatPeriodLabel(from: string | null | undefined, to: string | null | undefined): string {
  const a = fromCalendarDay(from ?? "");
  const b = fromCalendarDay(to ?? "");
  if (!a || !b) return "Semua periode";
  const long = (d: Date) => formatDate(d, "d MMM yyyy");
  if (from === to) return long(a);
  if (a.getFullYear() === b.getFullYear()) return `${formatDate(a, "d MMM")} – ${long(b)}`;
  return `${long(a)} – ${long(b)}`;
}

export interface SummaryFigures {
  totalTagihan: number;
  totalDibayar: number;
  sisa: number;
}

export function summaryFigures(summary?: TagihanMill | null, detail?: TagihanMillRincian | null): SummaryFigures {
  return {
    totalTagihan: summary?.totalTagihan ?? detail?.grandTotalTagihan ?? 0,
    totalDibayar: detail?.totalDibayar ?? summary?.totalDibayar ?? 0,
    sisa: summary?.sisa ?? detail?.sisaTagihan ?? 0,
  };
}

export interface BillingGroups {
  berBa: { count: number; sum: number; badge: string };
  tanpaBa: { count: number; sum: number };
}

/** The detail's reflas in two groups, the pool's paid allocations added to "Ber-BA". */
export function billingGroups(detail?: TagihanMillRincian | null, pool?: Pool | null): BillingGroups {
  let unpaid = 0;
  let unpaidSum = 0;
  let tanpa = 0;
  let tanpaSum = 0;
  for (const m of detail?.rincianPerMill ?? [])
    for (const it of m.items ?? []) {
      if (it.dariBa) {
        unpaid += 1;
        unpaidSum += num(it.totalTagihan);
      } else {
        tanpa += 1;
        tanpaSum += num(it.totalTagihan);
      }
    }
  let paid = 0;
  let paidSum = 0;
  for (const a of pool?.alokasiPerBa ?? [])
    if (a.statusPembayaran === "lunas") {
      paid += num(a.reflasTotal);
      paidSum += num(a.totalTagihan);
    }
  const badge =
    unpaid === 0 && paid > 0 ? "Lunas" : unpaid > 0 && paid > 0 ? `${unpaid} belum · ${paid} lunas` : unpaid > 0 ? "Belum dibayar" : "—";
  return { berBa: { count: unpaid + paid, sum: unpaidSum + paidSum, badge }, tanpaBa: { count: tanpa, sum: tanpaSum } };
}

/** The amount a chosen BA or component starts with: what is left of it, within the pool. */
export function allocationPrefill(poolSisa: number, rest: number): number {
  if (rest <= 0) return Math.max(0, poolSisa);
  return Math.max(0, Math.min(poolSisa, rest));
}

export function baAmount(ba: BaForAllocation): number {
  return num(ba.totalTagihan ?? ba.dpp ?? 0);
}

export function baSisa(ba: BaForAllocation): number {
  return Math.max(0, baAmount(ba) - num(ba.pembayaranDiterima));
}

/** What is left of one component of a BA, after what the pool already put into it. */
export function componentRest(ba: BaForAllocation, alloc: PoolAllocation | undefined, komponen: Komponen): number {
  if (komponen === "keduanya") return baSisa(ba);
  if (komponen === "tbs") return Math.max(0, Math.max(0, num(ba.dpp) - num(ba.pph)) - num(alloc?.committedTbs));
  return Math.max(0, num(ba.ppn) - num(alloc?.committedPpn));
}

export function baMillLabel(ba: BaForAllocation): string {
  return ba.mill?.kode || ba.mills?.[0]?.kode || ba.millKode || ba.mill?.nama || ba.mills?.[0]?.nama || ba.millNama || "—";
}

/** "PT name with its runs of white space as dashes", for file names. */
export function fileNamePart(text: string | undefined | null): string {
  return (text ?? "").trim().replace(/\s+/g, "-");
}
