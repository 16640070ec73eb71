import { format } from "date-fns";
import { allItems, type TagihanRincian } from "./tagihan-mill-rules";

// The payment checklist's tick: which deliveries may be ticked, what the choice adds up to and
// whether it fits the money not yet used.

export interface EligibleDelivery {
  id: string;
  noReflas: string;
  tanggal: string;
  dpp: number;
  jumlah: number;
}

/** The deliveries of every mill outside any berita acara and not yet paid by the mill. */
export function eligibleDeliveries(rincian: TagihanRincian | null | undefined): EligibleDelivery[] {
  return allItems(rincian)
    .filter((i) => !i.dariBa && !i.paidByMill && typeof i.id === "string" && i.id !== "")
    .map((i) => ({
      id: i.id!,
      noReflas: i.noReflas ?? "",
      tanggal: i.tanggal ?? "",
      dpp: typeof i.dpp === "number" && Number.isFinite(i.dpp) ? i.dpp : 0,
      // A bill that is not a number counts 0.
      jumlah: typeof i.totalTagihan === "number" && Number.isFinite(i.totalTagihan) ? Math.round(i.totalTagihan) : 0,
    }));
}

/** T: the sum of `jumlah` of the chosen deliveries. */
export function chosenTotal(eligible: readonly EligibleDelivery[], chosen: ReadonlySet<string>): number {
  let t = 0;
  for (const d of eligible) if (chosen.has(d.id)) t += d.jumlah;
  return t;
}

/** S: the money left for ticks, rounded, never below 0. */
export function sisaUntukCeklis(value: unknown): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : 0;
  return Math.max(0, n);
}

/** The overrun line shows while the choice passes money that exists. */
export function isOverrun(total: number, sisa: number): boolean {
  return total > sisa && sisa > 0;
}

export interface TickState {
  saving: boolean;
  chosenCount: number;
  signedIn: boolean;
  sisa: number;
  total: number;
}

/** "Simpan Ceklis" is pressable. */
export function canSaveTick(s: TickState): boolean {
  return !s.saving && s.chosenCount > 0 && s.signedIn && s.sisa > 0 && s.total <= s.sisa;
}

/** What pressing "Simpan Ceklis" does: nothing, a refusal's toast, or the request. */
export type TickVerdict = { kind: "nothing" } | { kind: "refused"; message: string } | { kind: "send" };
export function tickVerdict(ptId: string, chosenCount: number, sisa: number, total: number): TickVerdict {
  if (!ptId || chosenCount === 0) return { kind: "nothing" };
  if (sisa === 0) return { kind: "refused", message: "Tidak ada sisa uang untuk ceklis. Tidak dapat menyimpan." };
  if (total > sisa)
    return { kind: "refused", message: "Total terpilih (Jumlah) tidak boleh melebihi sisa uang tersedia. Kurangi reflas yang dicentang." };
  return { kind: "send" };
}

/** The checklist's years: 2024 up to next year. */
export function checklistYears(now: Date = new Date()): number[] {
  const out: number[] = [];
  for (let y = 2024; y <= Math.max(2024, now.getFullYear() + 1); y++) out.push(y);
  return out;
}

export function tickRequest(ptId: string, reflasIds: readonly string[], tahun: number, now: Date = new Date()) {
  return { ptId, reflasIds: [...reflasIds], tanggalVerifikasi: format(now, "yyyy-MM-dd"), tahun };
}

/** A proof file is a PDF when its path ends in ".pdf", any case. */
export function isPdfPath(path: unknown): boolean {
  return typeof path === "string" && /\.pdf$/i.test(path.trim());
}
