import type { Mill } from "@/entities/mill/types";

export type MillDataIssue = "no-pt" | "nama-pt" | undefined;

// A company-style first word (PT, PKS, CV, UD, with or without a point) followed by a space or
// the end; "PTPN" is a name, not a prefix.
const COMPANY_PREFIX = /^\s*(pt|pks|cv|ud)\.?(\s|$)/i;

/** What is wrong with a mill's master data: no company at all, or a name written like a company's. */
export function millDataIssue(m: Pick<Mill, "ptId" | "ptNama" | "nama">): MillDataIssue {
  if (!m.ptId && !(m.ptNama ?? "").trim()) return "no-pt";
  if (COMPANY_PREFIX.test(m.nama ?? "")) return "nama-pt";
  return undefined;
}

export function countMillIssues(mills: Mill[]): { noPt: number; namaPt: number } {
  let noPt = 0;
  let namaPt = 0;
  for (const m of mills) {
    const i = millDataIssue(m);
    if (i === "no-pt") noPt++;
    else if (i === "nama-pt") namaPt++;
  }
  return { noPt, namaPt };
}

/** Each mill with the contract price in force and its date, from the current price rows. */
export function withCurrentPrice(mills: Mill[], current: { millId: string; hargaKontrak: number; tanggal: string }[]): Mill[] {
  const first = new Map<string, { hargaKontrak: number; tanggal: string }>();
  for (const p of current) if (!first.has(p.millId)) first.set(p.millId, p);
  return mills.map((m) => {
    const p = first.get(m.id);
    return p ? { ...m, hargaKontrakTerbaru: p.hargaKontrak, tanggalHargaKontrak: p.tanggal } : m;
  });
}
