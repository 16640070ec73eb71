import { z } from "zod";
import { statusLook, type StatusLook } from "@/lib/status";
import { toCalendarDay } from "@/lib/calendar-day";
import type { Kredit, KreditInput } from "../api/kredit-service";

// Rupiah are whole: an amount that rounds below 1 cannot be a credit.
const MIN_NILAI = "Nilai awal harus lebih dari 0";

export const kreditDialogSchema = z.object({
  supplierId: z.string().min(1, "Relasi harus dipilih"),
  tanggalKredit: z.string().min(1, "Tanggal kredit harus diisi"),
  jenisKredit: z.string().trim().min(1, "Jenis kredit harus diisi"),
  nilaiAwal: z
    .number({ error: "Nilai awal wajib diisi" })
    .refine((n) => Number.isFinite(n), "Nilai awal wajib diisi")
    .refine((n) => n >= 1, MIN_NILAI),
  keterangan: z.string().optional(),
});
export type KreditDialogValues = z.infer<typeof kreditDialogSchema>;

export const inputKreditSchema = z.object({
  supplierId: z.string().min(1, "Relasi harus dipilih"),
  tanggalKredit: z.date({ error: "Tanggal kredit wajib diisi" }),
  jenisKredit: z.string().trim().min(1, "Jenis kredit harus diisi"),
  nilaiAwal: z.number({ error: "Nilai awal wajib diisi" }).refine((n) => n >= 1, MIN_NILAI),
  keterangan: z.string().optional(),
});
export type InputKreditValues = z.infer<typeof inputKreditSchema>;

/** The dialog's starting values: empty on today's local day, or the credit being edited. */
export function dialogValuesOf(k: Kredit | null, today: Date = new Date()): KreditDialogValues {
  if (!k) return { supplierId: "", tanggalKredit: toCalendarDay(today), jenisKredit: "", nilaiAwal: 0, keterangan: "" };
  return {
    supplierId: k.supplierId,
    tanggalKredit: k.tanggalKredit,
    jenisKredit: k.jenisKredit,
    nilaiAwal: k.nilaiAwal,
    keterangan: k.keterangan ?? "",
  };
}

/** What the service saves: amounts rounded to whole rupiah, names trimmed. */
export function kreditInputOf(v: { supplierId: string; tanggalKredit: string; jenisKredit: string; nilaiAwal: number; keterangan?: string }): KreditInput {
  return {
    supplierId: v.supplierId,
    tanggalKredit: v.tanggalKredit,
    jenisKredit: v.jenisKredit.trim(),
    nilaiAwal: Math.round(v.nilaiAwal),
    keterangan: v.keterangan ?? "",
  };
}


/** "aktif" yellow, "lunas" green, any other status as its own text. */
export function kreditStatusLook(status: string | null | undefined): StatusLook {
  return statusLook("kredit", status);
}
