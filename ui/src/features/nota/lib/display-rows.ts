import type { NotaItem } from "../api/types";

// A delivery split into ripe and raw fruit is shown, printed and exported as two rows.

export interface NotaDisplayRow extends NotaItem {
  /** The item the row belongs to: an action on either half acts on it. */
  itemId: string;
  split?: "masak" | "mentah";
}

const n = (v: number | null | undefined): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function isSplitItem(item: NotaItem): boolean {
  return n(item.beratMasak) > 0 && n(item.beratMentah) > 0;
}

export function notaDisplayRows(items: readonly NotaItem[] | null | undefined): NotaDisplayRow[] {
  const rows: NotaDisplayRow[] = [];
  for (const item of items ?? []) {
    if (!isSplitItem(item)) {
      rows.push({ ...item, itemId: item.id });
      continue;
    }
    const masak = n(item.beratMasak);
    const mentah = n(item.beratMentah);
    const hargaMasak = n(item.hargaStandar) + n(item.insentifHarga);
    const hargaMentah = n(item.hargaBeratMentah);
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
    bruto += typeof r.bruto === "number" ? r.bruto : n(r.beratNetto);
    netto += n(r.netto);
    jumlah += n(r.jumlah);
  }
  return { bruto, netto, jumlah };
}
