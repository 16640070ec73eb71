// The BA input form: its values and messages, and the record the save sends.
import { z } from "zod";
import { toCalendarDay } from "@/lib/calendar-day";
import { formatDate } from "@/lib/format";

/** The rates a BA gets when its mill has none, and when a field is left empty. */
export const DEFAULT_PPN = 11;
export const DEFAULT_PPH = 0.25;

const percent = z.number().min(0).max(100).optional();

export const baItemSchema = z.object({
  millId: z.string().optional(),
  noReflas: z.string().optional(),
  tanggalTimbang: z.date({ error: "Tanggal timbang wajib diisi" }),
  supir: z.string().optional(),
  noPolisi: z.string().optional(),
  netto: z.number({ error: "Netto wajib diisi" }).gt(0, "Netto harus lebih dari 0"),
  janjang: z.number().optional(),
});

export const baInputSchema = z
  .object({
    ptId: z.string().min(1, "PT wajib dipilih"),
    periodeAwal: z.date({ error: "Periode awal wajib diisi" }),
    periodeAkhir: z.date({ error: "Periode akhir wajib diisi" }),
    tanggalTerima: z.date({ error: "Tanggal terima wajib diisi" }),
    fileBA: z.string().optional(),
    ppnPercent: percent,
    pphPercent: percent,
    items: z.array(baItemSchema).min(1, "Minimal 1 item BA harus diisi"),
  })
  .refine((v) => toCalendarDay(v.periodeAkhir) >= toCalendarDay(v.periodeAwal), {
    path: ["periodeAkhir"],
    message: "Periode akhir harus lebih besar atau sama dengan periode awal",
  });

export type BaInputValues = z.input<typeof baInputSchema>;
export type BaInputOutput = z.output<typeof baInputSchema>;
export type BaItemValues = z.input<typeof baItemSchema>;

export function emptyBaInput(today = new Date()): BaInputValues {
  return { ptId: "", periodeAwal: today, periodeAkhir: today, tanggalTerima: today, ppnPercent: DEFAULT_PPN, pphPercent: DEFAULT_PPH, items: [] };
}

/** The BA's mill: the selected one, else the one mill all items carry, else none. */
export function baMillOf(selectedMillId: string | undefined, items: readonly { millId?: string }[]): string | undefined {
  if (selectedMillId) return selectedMillId;
  const mills = new Set(items.map((i) => i.millId).filter((m): m is string => !!m));
  return mills.size === 1 ? [...mills][0] : undefined;
}

export const sumNetto = (items: readonly { netto?: number }[]) => items.reduce((s, i) => s + (typeof i.netto === "number" && Number.isFinite(i.netto) ? i.netto : 0), 0);

/** What `createBeritaAcaraMutation` saves. */
export function baRecord(v: BaInputOutput, o: { millId: string | undefined; fileBA: string | undefined; createdBy: string }): Record<string, unknown> {
  return {
    ptId: v.ptId,
    millId: o.millId ?? null,
    periodeAwal: toCalendarDay(v.periodeAwal),
    periodeAkhir: toCalendarDay(v.periodeAkhir),
    tanggalTerima: toCalendarDay(v.tanggalTerima),
    ...(o.fileBA ? { fileBA: o.fileBA } : {}),
    ppnPercent: v.ppnPercent ?? DEFAULT_PPN,
    pphPercent: v.pphPercent ?? DEFAULT_PPH,
    items: v.items.map((i) => ({
      ...(i.millId ? { millId: i.millId } : {}),
      noReflas: i.noReflas ?? "",
      tanggalTimbang: toCalendarDay(i.tanggalTimbang),
      supir: i.supir ?? "",
      noPolisi: i.noPolisi ?? "",
      netto: i.netto,
      ...(i.janjang !== undefined ? { janjang: i.janjang } : {}),
    })),
    createdBy: o.createdBy,
  };
}

/** The duplicate dialog's question about the BA already entered. */
export function duplicateQuestion(existing: { createdByNama?: string | null; createdAt?: string | null; totalReflas?: number | null }): string {
  const name = existing.createdByNama || "unknown";
  const time = existing.createdAt ? formatDate(existing.createdAt, "dd MMM yyyy HH:mm") : "-";
  return `BA dengan periode dan Mill yang sama sudah pernah di-input oleh ${name} pada ${time} (${existing.totalReflas ?? 0} reflas). Yakin ingin tetap menyimpan?`;
}
