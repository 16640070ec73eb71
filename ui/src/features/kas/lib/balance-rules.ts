// What the capital forms show of a category's balance before the server books a movement. The
// server decides; these only tell the user whether the form may be sent.

/** A remainder covers an amount when it is at least the amount (equal amounts are covered). */
export const covers = (sisa: number, jumlah: number): boolean => sisa >= jumlah;

export interface TransferPreview {
  /** false: no check (no source or no amount); true/false: whether the source covers it. */
  checked: boolean;
  covered: boolean;
  /** The balances after the transfer, only when covered and a target is chosen. */
  sourceAfter?: number;
  targetAfter?: number;
}

export function transferPreview(p: {
  sourceId: string;
  targetId: string;
  jumlah: number;
  sourceSisa: number;
  targetSisa: number;
}): TransferPreview {
  if (!p.sourceId || !(p.jumlah > 0)) return { checked: false, covered: false };
  const covered = covers(p.sourceSisa, p.jumlah);
  if (!covered || !p.targetId) return { checked: true, covered };
  return { checked: true, covered, sourceAfter: p.sourceSisa - p.jumlah, targetAfter: p.targetSisa + p.jumlah };
}

export interface ExpenseBox {
  /** Whether the cash rule applies (cash, an amount, a configured category). */
  shown: boolean;
  covered: boolean;
  after: number;
}

/** The cash rule of an operational expense: a transfer never touches the cash capital. */
export function expenseBox(p: { metodeBayar: string; jumlah: number; configured: boolean; sisa: number }): ExpenseBox {
  const shown = p.metodeBayar !== "transfer" && p.jumlah > 0 && p.configured;
  const covered = covers(p.sisa, p.jumlah);
  return { shown, covered, after: Math.max(0, p.sisa - p.jumlah) };
}

/** Whether an expense may be sent as far as money goes: by transfer, or covered in cash. */
export const expenseAllowed = (metodeBayar: string, sisa: number, jumlah: number): boolean =>
  metodeBayar === "transfer" || covers(sisa, jumlah);
