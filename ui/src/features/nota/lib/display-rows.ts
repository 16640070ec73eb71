import { numberOr0 } from "@/lib/numbers";
import type { NotaItem } from "../api/types";

// A delivery split into ripe and raw fruit is shown, printed and exported as two rows.

export interface NotaDisplayRow extends NotaItem {
  /** The item the row belongs to: an action on either half acts on it. */
  itemId: string;
  split?: "masak" | "mentah";
}


export function isSplitItem(item: NotaItem): boolean {
  return numberOr0(item.beratMasak) > 0 && numberOr0(item.beratMentah) > 0;
}

export function notaDisplayRows(items: readonly NotaItem[] | null | undefined): NotaDisplayRow[] {
  const rows: NotaDisplayRow[] = [];
  for (const item of items ?? []) {
    if (!isSplitItem(item)) {
      rows.push({ ...item, itemId: item.id });
      continue;
    }
    const masak = numberOr0(item.beratMasak);
    const mentah = numberOr0(item.beratMentah);
    const hargaMasak = numberOr0(item.hargaStandar) + numberOr0(item.insentifHarga);
    const hargaMentah = numberOr0(item.hargaBeratMentah);
    const half = { gradingKg: 0, gradingPersen: 0, itemId: item.id };
    rows.push({ ...item, ...half, id: `${item.id}-masak`, split: "masak", bruto: masak, netto: masak, harga: hargaMasak, jumlah: masak * hargaMasak });
    rows.push({ ...item, ...half, id: `${item.id}-mentah`, split: "mentah", bruto: mentah, netto: mentah, harga: hargaMentah, jumlah: mentah * hargaMentah });
  }
  return rows;
}

export interface DisplayTotals {
  bruto: number;
  netto: number;
  jumlah: number;
}

export function displayTotals(rows: readonly NotaItem[]): DisplayTotals {
  let bruto = 0;
  let netto = 0;
  let jumlah = 0;
  for (const r of rows) {
    bruto += typeof r.bruto === "number" ? r.bruto : numberOr0(r.beratNetto);
    netto += numberOr0(r.netto);
    jumlah += numberOr0(r.jumlah);
  }
  return { bruto, netto, jumlah };
}
