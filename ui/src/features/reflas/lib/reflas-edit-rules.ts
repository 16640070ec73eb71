import type { Reflas } from "@/entities/reflas/api";

// The delivery edit form: its starting values, its two modes (fixed when the delivery is read),
// the typing rules of its number fields and the change object a save sends.

export interface ReflasEditValues {
  tanggalReflas: string;
  millId: string;
  supplierId: string;
  noReflas: string;
  supir: string;
  noPolisi: string;
  noSuratJalan: string;
  /** The gross weight (Bruto). */
  beratNetto: number;
  beratMentah: number;
  beratMasak: number;
  gradingPersen: number;
  hargaTbs: number;
  hargaBrondolan: number;
  insentifHarga: number;
  hargaBeratMentah: number;
}

export interface ReflasEditModes {
  brondolan: boolean;
  /** Raw and cooked weight instead of gross weight and grading. */
  rawWeight: boolean;
}

const n = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const s = (v: unknown): string => (typeof v === "string" ? v : "");

export function reflasEditModes(r: Reflas): ReflasEditModes {
  const jenis = s(r.jenis).trim().toLowerCase();
  const brondolan = jenis !== "" ? jenis.startsWith("brondolan") : n(r.hargaBrondolan) > 0 && n(r.hargaTbs) === 0;
  return { brondolan, rawWeight: n(r.gradingPersen) === 0 };
}

export function initialValues(r: Reflas): ReflasEditValues {
  const bruto = n(r.bruto) || n(r.beratNetto);
  const beratMentah = n(r.beratMentah);
  const beratMasak = n(r.beratMasak) || (beratMentah === 0 ? bruto : 0);
  return {
    tanggalReflas: s(r.tanggalReflas).split("T")[0] ?? "",
    millId: s(r.millId),
    supplierId: s(r.supplierId),
    noReflas: s(r.noReflas),
    supir: s(r.supir),
    noPolisi: s(r.noPolisi),
    noSuratJalan: s(r.noSuratJalan),
    beratNetto: bruto,
    beratMentah,
    beratMasak,
    gradingPersen: n(r.gradingPersen),
    hargaTbs: n(r.hargaTbs),
    hargaBrondolan: n(r.hargaBrondolan),
    insentifHarga: n(r.insentifHarga),
    hargaBeratMentah: n(r.hargaBeratMentah),
  };
}

/** The weight the mode weighs: raw + cooked weight, else the gross weight. */
export const weightOf = (v: Pick<ReflasEditValues, "beratNetto" | "beratMentah" | "beratMasak">, m: ReflasEditModes): number =>
  m.rawWeight ? v.beratMentah + v.beratMasak : v.beratNetto;

/** What a save sends: the fields the mode owns, the photo only when a new one was uploaded. */
export function changeObject(v: ReflasEditValues, m: ReflasEditModes, fotoReflas?: string): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (v.tanggalReflas) out.tanggalReflas = v.tanggalReflas;
  if (v.millId) out.millId = v.millId;
  if (v.supplierId) out.supplierId = v.supplierId;
  out.noReflas = v.noReflas;
  out.supir = v.supir;
  out.noPolisi = v.noPolisi;
  out.noSuratJalan = v.noSuratJalan;
  const w = weightOf(v, m);
  out.bruto = w;
  out.beratNetto = w;
  out.gradingPersen = m.rawWeight ? 0 : v.gradingPersen;
  out.insentifHarga = v.insentifHarga;
  if (m.rawWeight) {
    out.beratMentah = v.beratMentah;
    out.beratMasak = v.beratMasak;
  }
  if (m.brondolan) out.hargaBrondolan = v.hargaBrondolan;
  else {
    out.hargaTbs = v.hargaTbs;
    if (m.rawWeight && v.hargaBeratMentah > 0) out.hargaBeratMentah = v.hargaBeratMentah;
  }
  if (fotoReflas) out.fotoReflas = fotoReflas;
  return out;
}

const clampGrading = (g: number) => Math.min(100, Math.max(0, g));

/** The grading box's text as typed: digits with at most one ".". */
export const isGradingText = (text: string): boolean => /^\d*\.?\d*$/.test(text);

/** The grading a text stands for: clamped to 0..100; empty or unreadable is 0. */
export function gradingOf(text: string): number {
  const g = parseFloat(text);
  return Number.isFinite(g) ? clampGrading(g) : 0;
}

/** One press of "-" or "+": 0.1 down or up, to one decimal (halves up), clamped. */
export function stepGrading(g: number, direction: 1 | -1): number {
  return clampGrading(Math.round((g + direction * 0.1) * 10) / 10);
}

/** The read-only netto: the gross weight rounded up, less its grading kilograms rounded. */
export function readOnlyNetto(bruto: number, grading: number): number {
  const b = Math.ceil(bruto);
  return b - Math.round((b * grading) / 100);
}

/** Whether a duplicate search's first row holds the typed number under another delivery. */
export function isDuplicate(first: { id?: string; noReflas?: string } | undefined, typed: string, ownId: string): boolean {
  return first !== undefined && first.noReflas === typed && first.id !== ownId;
}

/** Whether a typed number needs the duplicate search at all. */
export const needsDuplicateCheck = (typed: string, stored: string): boolean => typed !== "" && typed !== stored;
