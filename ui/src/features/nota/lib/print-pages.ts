import type { Nota, Pembayaran } from "../api/types";
import { numberOr0 } from "@/lib/numbers";

// What the printed nota lists under "Potongan" and what it leaves to pay. The approval preview
// uses the same builder, so both show the same figures.

export interface PotonganLine {
  jenisPotongan: string;
  nominal: number;
}

export interface NotaPrintPage {
  sheetName: string;
  potonganItems: PotonganLine[];
  displayJumlahBersih: number;
  metodeBayar?: "cash" | "transfer";
}

const MAX_LINES = 15;
const MIN_LINES = 2;
const sum = <T>(list: readonly T[] | null | undefined, of: (t: T) => unknown): number =>
  (list ?? []).reduce((s, t) => s + numberOr0(of(t)), 0);

function padded(lines: PotonganLine[], cut: boolean): PotonganLine[] {
  const out = cut ? lines.slice(0, MAX_LINES) : [...lines];
  while (out.length < MIN_LINES) out.push({ jenisPotongan: "", nominal: 0 });
  return out;
}

const line = (p: { jenisPotongan?: string | null; nominal?: number | null }): PotonganLine => ({
  jenisPotongan: p.jenisPotongan ?? "",
  nominal: numberOr0(p.nominal),
});

const time = (p: Pembayaran): number => {
  const t = Date.parse(p.verifiedAt ?? "");
  return Number.isNaN(t) ? 0 : t;
};

/** The verified payments in the order they are printed. */
export function verifiedPayments(nota: Pick<Nota, "pembayaran">): Pembayaran[] {
  return (nota.pembayaran ?? []).filter((p) => !!p.verifiedAt).sort((a, b) => numberOr0(a.urutan) - numberOr0(b.urutan) || time(a) - time(b));
}

export function buildNotaPrintPages(nota: Nota, simulate: boolean): NotaPrintPage[] {
  const deductions = nota.potongan ?? [];
  const itemsLessDeductions = sum(nota.items, (i) => i.jumlah) - sum(deductions, (p) => p.nominal);
  const due = typeof nota.totalHarusBayar === "number" ? nota.totalHarusBayar : Math.max(0, itemsLessDeductions);

  if (simulate) {
    const lines = [{ jenisPotongan: "Pembayaran: 1", nominal: due }, ...deductions.map(line)];
    return [{ sheetName: "Nota (Simulasi Lunas)", potonganItems: padded(lines, true), displayJumlahBersih: 0 }];
  }

  const paid = verifiedPayments(nota);
  if (paid.length === 0) {
    const remaining = typeof nota.totalHarusBayar === "number" ? nota.totalHarusBayar : itemsLessDeductions;
    return [{ sheetName: "Nota", potonganItems: padded(deductions.map(line), false), displayJumlahBersih: remaining }];
  }

  const lines: PotonganLine[] = [
    ...paid.map((p, i) => ({ jenisPotongan: `Pembayaran ${i + 1}`, nominal: numberOr0(p.jumlahBayar) })),
    ...deductions.filter((p) => !p.pembayaranId).map(line),
    ...paid.flatMap((p) => (p.potongan ?? []).map(line)),
  ];
  const method = paid[0]?.metodeBayar;
  const common = paid.every((p) => p.metodeBayar === method) && (method === "cash" || method === "transfer") ? method : undefined;
  return [
    {
      sheetName: "Nota",
      potonganItems: padded(lines, true),
      displayJumlahBersih: Math.max(0, due - sum(paid, (p) => p.jumlahBayar)),
      metodeBayar: common,
    },
  ];
}
