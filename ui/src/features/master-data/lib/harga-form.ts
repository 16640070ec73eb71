import { z } from "zod";
import { wholeNumberOf } from "@/lib/input-rules";

// One form for the three price tables: whole rupiah per kilogram, the supplier's price never
// above the mill's.

const price = (label: string) =>
  z
    .number({ error: `${label} harus diisi dan lebih dari 0` })
    .int({ error: `${label} harus bilangan bulat` })
    .min(1, { error: `${label} harus diisi dan lebih dari 0` });

export const hargaFormSchema = z
  .object({
    millId: z.string().min(1, { error: "Mill harus dipilih" }),
    tanggal: z.date(),
    hargaKontrak: price("Harga Kontrak"),
    hargaKeSupplier: price("Harga Ke Relasi"),
  })
  .refine((v) => v.hargaKontrak >= v.hargaKeSupplier, {
    error: "Harga Kontrak harus lebih besar atau sama dengan Harga Ke Relasi",
    path: ["hargaKeSupplier"],
  });

export type HargaFormValues = z.infer<typeof hargaFormSchema>;

/** The dialog's fields: the two prices as typed, read as whole numbers when checked. */
export const hargaDialogSchema = z
  .object({ millId: z.string(), tanggal: z.date(), hargaKontrak: z.string(), hargaKeSupplier: z.string() })
  .transform((d) => ({ ...d, hargaKontrak: wholeNumberOf(d.hargaKontrak), hargaKeSupplier: wholeNumberOf(d.hargaKeSupplier) }))
  .pipe(hargaFormSchema);

export interface HargaDraft {
  millId: string;
  tanggal: Date | undefined;
  hargaKontrak: number | undefined;
  hargaKeSupplier: number | undefined;
}

/** The first message per field, or the values when the form holds. */
export function checkHargaForm(d: HargaDraft): { ok: true; values: HargaFormValues } | { ok: false; errors: Partial<Record<keyof HargaDraft, string>> } {
  const r = hargaFormSchema.safeParse(d);
  if (r.success) return { ok: true, values: r.data };
  const errors: Partial<Record<keyof HargaDraft, string>> = {};
  for (const issue of r.error.issues) {
    const key = issue.path[0] as keyof HargaDraft;
    errors[key] ??= issue.message;
  }
  return { ok: false, errors };
}
