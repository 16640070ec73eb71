import { formatDecimal4, formatInteger } from "@/lib/format";

// How the cart and the picker write weights and prices.

const positive = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v > 0;

/** A weight in whole kilograms, "-" when there is none. */
export const weightCell = (v: unknown): string => (positive(v) ? formatInteger(v) : "-");

/** A price per kilogram as "Rp 3150", "-" when there is none. */
export const priceCell = (v: unknown): string => {
  const n = typeof v === "string" ? parseFloat(v) : v;
  return positive(n) ? `Rp ${formatDecimal4(n)}` : "-";
};
