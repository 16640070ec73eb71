import { z } from "zod";
import { fromCalendarDay } from "@/lib/calendar-day";
import { PHOTO_MAX_BYTES, PHOTO_TYPES } from "../api/create-nota-args";

// The create-nota form: its schemas, the rows made from picked deliveries, and the totals.

const photoFile = z
  .instanceof(File, { error: "Format file tidak valid" })
  .refine((f) => f.size <= PHOTO_MAX_BYTES, { error: "Ukuran file maksimal 5MB" })
  .refine((f) => PHOTO_TYPES.includes(f.type), { error: "Format file harus JPG, PNG, atau PDF" });

export const notaReflasRowSchema = z.object({
  id: z.uuid({ error: "ID must be a valid UUID" }).optional(),
  noReflas: z.string().min(1, { error: "No Reflas wajib diisi" }),
  tanggalReflas: z.date({ error: "Tanggal Reflas wajib diisi" }),
  millId: z.string().min(1, { error: "Mill wajib dipilih" }),
  supir: z.string().optional(),
  noPolisi: z.string().optional(),
  noSuratJalan: z.string().optional(),
  beratNetto: z.number().min(0.0001, { error: "Berat Netto harus lebih dari 0" }),
  gradingPersen: z.number().min(0, { error: "Grading % maksimal 100" }).max(100, { error: "Grading % maksimal 100" }),
  fotoReflas: z.union([photoFile, z.string().min(1, { error: "Foto reflas wajib ada" })], { error: "Foto reflas wajib ada" }),
  fotoSuratJalan: z.union([photoFile, z.string().min(1)]).nullable().optional(),
  insentifHarga: z.number().min(0, { error: "Insentif harga tidak boleh negatif" }).default(0),
  hargaTbs: z.number().min(0, { error: "Harga TBS tidak boleh negatif" }).optional(),
  hargaBrondolan: z.number().min(0, { error: "Harga Brondolan tidak boleh negatif" }).optional(),
  beratMentah: z.number().nullable().optional(),
  beratMasak: z.number().nullable().optional(),
  hargaBeratMentah: z.number().nullable().optional(),
});

export const potonganFormSchema = z.object({
  jenisPotongan: z.string().min(1, { error: "Jenis potongan wajib diisi" }),
  keterangan: z.string().optional(),
  nominal: z
    .number({ error: "Nominal wajib diisi" })
    .int({ error: "Nominal harus bilangan bulat" })
    .min(1, { error: "Nominal potongan harus lebih dari 0" }),
  kreditId: z.string().nullable().optional(),
  utangPiutangId: z.string().nullable().optional(),
});

export const notaFormSchema = z.object({
  tanggalNota: z.date({ error: "Tanggal Nota wajib diisi" }),
  supplierId: z.string().min(1, { error: "Relasi wajib dipilih" }),
  fotoNota: photoFile.nullable().optional(),
  reflasBaru: z.array(notaReflasRowSchema).min(1, { error: "Minimal harus ada 1 reflas" }),
  potongan: z.array(potonganFormSchema),
});

export type PotonganValues = z.infer<typeof potonganFormSchema>;
export type NotaFormOutput = z.output<typeof notaFormSchema>;

/** What a row shows besides its schema fields; dropped when the form is submitted. */
export interface RowDisplay {
  bruto?: number;
  netto?: number;
  nilaiReflas?: number;
}

export type CartRow = z.input<typeof notaReflasRowSchema> & RowDisplay;

export interface NotaFormValues {
  tanggalNota: Date | undefined;
  supplierId: string;
  fotoNota: File | null;
  reflasBaru: CartRow[];
  potongan: PotonganValues[];
}

/** A delivery as the picker offers it (the fields the screen reads). */
export interface PickedReflas {
  id: string;
  noReflas: string;
  tanggalReflas: string;
  millId: string;
  millKode?: string | null;
  supir?: string | null;
  noPolisi?: string | null;
  noSuratJalan?: string | null;
  bruto?: number | null;
  beratNetto?: number | null;
  netto?: number | null;
  gradingPersen?: number | null;
  insentifHarga?: number | null;
  hargaTbs?: number | string | null;
  hargaBrondolan?: number | string | null;
  hargaBeratMentah?: number | string | null;
  beratMentah?: number | string | null;
  beratMasak?: number | string | null;
  nilaiReflas?: number | null;
  fotoReflas?: string | null;
  fotoSuratJalan?: string | null;
}

export const PLACEHOLDER_FOTO_REFLAS = "/placeholder/reflas.png";

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** A number, or a text read as a decimal number; absent when it is neither. */
function decimal(v: unknown): number | undefined {
  if (isNumber(v)) return v;
  if (typeof v === "string" && v.trim() !== "") {
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
}

/** The cart row of a picked delivery. */
export function cartRowOf(r: PickedReflas): CartRow {
  const row: CartRow = {
    id: r.id,
    noReflas: r.noReflas,
    millId: r.millId,
    tanggalReflas: fromCalendarDay(r.tanggalReflas) as Date,
    supir: r.supir ?? "",
    noPolisi: r.noPolisi ?? "",
    noSuratJalan: r.noSuratJalan ?? "",
    // The delivery's gross weight: it is sent as the nota row's bruto.
    beratNetto: isNumber(r.bruto) ? r.bruto : (r.beratNetto ?? 0),
    gradingPersen: r.gradingPersen ?? 0,
    fotoReflas: r.fotoReflas || PLACEHOLDER_FOTO_REFLAS,
    fotoSuratJalan: r.fotoSuratJalan || null,
    insentifHarga: r.insentifHarga ?? 0,
    beratMentah: decimal(r.beratMentah) ?? null,
    beratMasak: decimal(r.beratMasak) ?? null,
    hargaBeratMentah: decimal(r.hargaBeratMentah) ?? null,
  };
  const hargaTbs = decimal(r.hargaTbs);
  if (hargaTbs !== undefined) row.hargaTbs = hargaTbs;
  const hargaBrondolan = decimal(r.hargaBrondolan);
  if (hargaBrondolan !== undefined) row.hargaBrondolan = hargaBrondolan;
  const bruto = isNumber(r.bruto) ? r.bruto : isNumber(r.beratNetto) ? r.beratNetto : undefined;
  if (bruto !== undefined) row.bruto = bruto;
  if (isNumber(r.netto)) row.netto = r.netto;
  if (isNumber(r.nilaiReflas)) row.nilaiReflas = r.nilaiReflas;
  return row;
}

/** One weight of a row at its price per kilogram; a row is booked as the sum of its terms. */
export interface ValueTerm {
  netto: number;
  hargaTbs: number;
  insentifHarga: number;
}

/**
 * How the server books a row of this screen: the delivery's own weight at the TBS price plus the
 * row's incentive (a delivery weighed ripe and raw: the ripe weight so, the raw weight at its raw
 * price). `harga` is the price it will be saved at (the row's own unless settled otherwise).
 * Nothing when no price is known: the delivery's own value stands then.
 */
export function savedValueTerms(row: CartRow, harga: number | null | undefined = row.hargaTbs): ValueTerm[] | null {
  if (!isNumber(harga) || !(harga > 0)) return null;
  const insentif = isNumber(row.insentifHarga) ? row.insentifHarga : 0;
  const masak = row.beratMasak, mentah = row.beratMentah;
  if (isNumber(masak) && masak > 0 && isNumber(mentah) && mentah > 0) {
    const raw = isNumber(row.hargaBeratMentah) ? row.hargaBeratMentah : 0;
    return [
      { netto: masak, hargaTbs: harga, insentifHarga: insentif },
      { netto: mentah, hargaTbs: raw, insentifHarga: 0 },
    ];
  }
  if (!isNumber(row.netto)) return null;
  return [{ netto: row.netto, hargaTbs: harga, insentifHarga: insentif }];
}

/** The two sums the summary is worked out from. */
export function notaSums(rows: readonly RowDisplay[], potongan: readonly { nominal?: number }[]): { totalNilaiReflas: number; totalPotongan: number } {
  let totalNilaiReflas = 0;
  for (const r of rows) if (isNumber(r.nilaiReflas)) totalNilaiReflas += r.nilaiReflas;
  let totalPotongan = 0;
  for (const p of potongan) totalPotongan += isNumber(p.nominal) ? p.nominal : 0;
  return { totalNilaiReflas, totalPotongan };
}

/** The entries of the supplier's ledger a deduction may reduce. */
export interface ActiveDebt {
  id: string;
  jenis: string;
  nominalSisa: number;
  keterangan?: string | null;
  sumber?: string | null;
}

export function debtKindLabel(d: Pick<ActiveDebt, "jenis" | "sumber">): string {
  if (d.sumber === "titip_dana") return "Titipan dana";
  return d.jenis === "piutang" ? "Piutang" : "Utang";
}
