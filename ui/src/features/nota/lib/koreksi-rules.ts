import { z } from "zod";
import { readNumber } from "@/lib/numbers";
import type { Nota } from "../api/types";

// What the correction dialog allows and shows; the server decides again on every request.


/** Taking the last item off a nota is refused: a nota keeps at least one delivery. */
export const canRemoveKoreksiItem = (n: Pick<Nota, "items">): boolean => (n.items?.length ?? 0) > 1;

/** Paid less what is due: above 0 overpaid, below 0 still owed. */
export function koreksiSelisih(n: Pick<Nota, "totalTerbayar" | "totalHarusBayar">): number {
  return readNumber(n.totalTerbayar) - readNumber(n.totalHarusBayar);
}

/** The weight of an available delivery: its gross weight, else the older net field, else 0. */
export function reflasWeight(r: { bruto?: unknown; beratNetto?: unknown }): number {
  const v = r.bruto ?? r.beratNetto ?? 0;
  return typeof v === "string" ? parseFloat(v) : typeof v === "number" ? v : NaN;
}

/** Clicking a chosen delivery again takes it out; the order of clicks is kept. */
export function toggleChoice(chosen: readonly string[], id: string): string[] {
  return chosen.includes(id) ? chosen.filter((c) => c !== id) : [...chosen, id];
}

/** A method correction: a new method, an account when it is a transfer, and always a reason. */
export const metodeSchema = z
  .object({ metodeBayarBaru: z.string().min(1), bankAccountId: z.string(), catatan: z.string().refine((c) => c.trim() !== "") })
  .refine((f) => f.metodeBayarBaru !== "transfer" || f.bankAccountId !== "", { path: ["bankAccountId"] });
export type MetodeForm = z.input<typeof metodeSchema>;

/** The method form as a payment is chosen: the other method, no account, no note. */
export function metodeFormFor(oldMethod: string | null | undefined): MetodeForm {
  return { metodeBayarBaru: oldMethod === "cash" ? "transfer" : "cash", bankAccountId: "", catatan: "" };
}

export const canSubmitMetode = (f: MetodeForm, running: boolean): boolean => !running && metodeSchema.safeParse(f).success;

/** The server's answer when the payment already has the method: the correction is done. */
export const isSameMethodRefusal = (error: unknown): boolean =>
  (typeof error === "string" ? error : error instanceof Error ? error.message : "").includes("Metode pembayaran sudah sama");

export const koreksiActionLabel = (action: string | null | undefined): string =>
  action === "koreksi_metode_pembayaran" ? "Koreksi metode" : action === "remove_item" ? "Hapus item" : "Tambah item";
