// The day's delivery grid: its rows, the figures each row previews, the reading of a typed date,
// the checks a save runs in order, the requests it sends (one per date and mill) and the draft
// that keeps the typed rows across a restart.
import { errorKind } from "@/shell/errors";
import { getErrorMessage } from "@/lib/errors";
import { parseDayText } from "@/lib/typed-date";

export type Metode = "grading" | "manual";
export type Jenis = "TBS" | "Brondolan";

export interface BulkRow {
  /** "yyyy-MM-dd", or empty. */
  tanggalReflas: string;
  millId: string;
  /** Upper case, no white space. */
  noReflas: string;
  metode: Metode;
  jenis: Jenis;
  /** Whole kg (grading method); unset in a new row. */
  bruto?: number;
  /** 0..100 (grading method); 3 in a new row. */
  gradingPersen?: number;
  supir: string;
  beratMentah: number;
  beratMasak: number;
  insentifHarga: number;
}

/** The supplier prices of a mill on a day; a missing price is 0. */
export interface RowPrice {
  hargaTbs: number;
  hargaBrondolan: number;
  hargaBeratMentah: number;
}

export interface RowFigures {
  gradingKg: number;
  netto: number;
  nilaiReflas: number;
}

export const GRID_ROWS = 8;
export const DEFAULT_GRADING = 3;
export const MAX_DRAFT_ROWS = 500;
export const DRAFT_KEY = "bulk-reflas-draft";

export function emptyRow(): BulkRow {
  return {
    tanggalReflas: "",
    millId: "",
    noReflas: "",
    metode: "grading",
    jenis: "TBS",
    gradingPersen: DEFAULT_GRADING,
    supir: "",
    beratMentah: 0,
    beratMasak: 0,
    insentifHarga: 0,
  };
}

export const emptyGrid = (): BulkRow[] => Array.from({ length: GRID_ROWS }, emptyRow);

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** A price answer with its missing or null prices as 0. */
export function rowPriceOf(answer: unknown): RowPrice {
  const a = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  return { hargaTbs: num(a.hargaTbs), hargaBrondolan: num(a.hargaBrondolan), hargaBeratMentah: num(a.hargaBeratMentah) };
}

/** The price a row is valued at: the brondolan price for brondolan, else the TBS price. */
export const rowPriceFor = (row: Pick<BulkRow, "jenis">, p: RowPrice): number => (row.jenis === "Brondolan" ? p.hargaBrondolan : p.hargaTbs);

/**
 * What a row previews: the grading deduction, netto and value. Unripe weight without a price of
 * its own is valued at the row's price here; the server values it at 0 (a preview only).
 */
export function rowFigures(row: BulkRow, price: RowPrice | undefined): RowFigures | null {
  if (!price) return null;
  let gradingKg: number;
  let netto: number;
  if (row.metode === "manual") {
    const total = Math.round(row.beratMentah) + Math.round(row.beratMasak);
    if (total <= 0) return null;
    gradingKg = 0;
    netto = total;
  } else {
    const b = Math.round(num(row.bruto));
    if (b <= 0) return null;
    const g = row.gradingPersen ?? DEFAULT_GRADING;
    gradingKg = Math.round((b * g) / 100);
    netto = Math.round(b - gradingKg);
  }
  const rate = rowPriceFor(row, price) + Math.round(row.insentifHarga);
  const u = Math.round(row.beratMentah);
  let value = Math.max(0, netto - u) * rate;
  if (u > 0) value += u * (price.hargaBeratMentah > 0 ? price.hargaBeratMentah : rate);
  return { gradingKg, netto, nilaiReflas: Math.round(value) };
}

// ---- the save's checks --------------------------------------------------------------------

const filled = (s: string) => s.trim() !== "";

export const isComplete = (r: BulkRow): boolean => filled(r.noReflas) && filled(r.millId) && filled(r.tanggalReflas);

export const isEmptyRow = (r: BulkRow): boolean =>
  !filled(r.tanggalReflas) && !filled(r.noReflas) && !filled(r.millId) && !filled(r.supir) && !(num(r.bruto) > 0) && !(r.beratMentah > 0) && !(r.beratMasak > 0);

/**
 * Whether removing the row loses what the user typed: the day and mill a new row takes from the
 * row above do not count, a number, driver, weight or incentive does.
 */
export const holdsTypedInput = (r: BulkRow): boolean =>
  filled(r.noReflas) || filled(r.supir) || num(r.bruto) > 0 || r.beratMentah > 0 || r.beratMasak > 0 || r.insentifHarga > 0;

export interface SaveRefusal {
  title: string;
  description?: string;
}

export interface SaveSides {
  hasPhoto: (index: number) => boolean;
  hasPrice: (index: number) => boolean;
}

const numbers = (indexes: number[]) => indexes.map((i) => i + 1).join(", ");

/** The save's checks in order: the refusal of the first that fails, else the complete rows' indexes. */
export function checkSave(supplierId: string, rows: readonly BulkRow[], sides: SaveSides): { refused: SaveRefusal } | { complete: number[] } {
  if (!filled(supplierId)) return { refused: { title: "Pilih Relasi terlebih dahulu" } };
  const complete = rows.flatMap((r, i) => (isComplete(r) ? [i] : []));
  if (complete.length === 0) return { refused: { title: "Tidak ada baris yang terisi lengkap (minimal: No Seri, PKS/Mill, Tanggal)" } };
  const partial = rows.flatMap((r, i) => (!isComplete(r) && !isEmptyRow(r) ? [i] : []));
  if (partial.length > 0)
    return {
      refused: {
        title: `Baris ${numbers(partial)} belum lengkap`,
        description: "Lengkapi atau hapus baris yang belum terisi (minimal: No Seri, PKS/Mill, Tanggal).",
      },
    };
  const noPhoto = complete.filter((i) => !sides.hasPhoto(i));
  if (noPhoto.length > 0)
    return {
      refused: {
        title: `Foto wajib — baris ${numbers(noPhoto)} belum ada foto`,
        description: "Tambahkan foto reflas di tiap baris (klik kolom Foto / paste gambar) sebelum simpan.",
      },
    };
  const noPrice = complete.filter((i) => !sides.hasPrice(i));
  if (noPrice.length > 0)
    return {
      refused: {
        title: `Harga belum tersedia — baris ${numbers(noPrice)}`,
        description:
          "Harga TBS untuk mill ini belum di-set (menu Harga TBS). Saat offline, harga diambil dari cache — pastikan pernah online setelah harga diinput.",
      },
    };
  return { complete };
}

// ---- the requests -------------------------------------------------------------------------

export interface BulkItem {
  noReflas: string;
  jenis: Jenis;
  bruto: number;
  gradingPersen: number;
  supir: string | null;
  beratMentah: number | null;
  beratMasak: number | null;
  insentifHarga: number;
  fotoReflas: string | null;
}

export interface BulkRequest {
  tanggalReflas: string;
  millId: string;
  supplierId: string;
  items: BulkItem[];
}

export function bulkItem(r: BulkRow, fotoReflas: string | null): BulkItem {
  const mentah = Math.round(r.beratMentah);
  const masak = Math.round(r.beratMasak);
  const manual = r.metode === "manual";
  return {
    noReflas: r.noReflas,
    jenis: r.jenis || "TBS",
    bruto: manual ? mentah + masak : Math.round(num(r.bruto)),
    gradingPersen: manual ? 0 : (r.gradingPersen ?? DEFAULT_GRADING),
    supir: r.supir || null,
    beratMentah: mentah > 0 ? mentah : null,
    beratMasak: masak > 0 ? masak : null,
    insentifHarga: Math.round(r.insentifHarga),
    fotoReflas,
  };
}

/** One request per date and mill, in the order each first occurs among the rows. */
export function groupRequests(supplierId: string, rows: readonly BulkRow[], complete: readonly number[], fotoOf: (index: number) => string | null): BulkRequest[] {
  const groups = new Map<string, BulkRequest>();
  for (const i of complete) {
    const r = rows[i];
    if (!r) continue;
    const key = JSON.stringify([r.tanggalReflas, r.millId, supplierId]);
    let g = groups.get(key);
    if (!g) {
      g = { tanggalReflas: r.tanggalReflas, millId: r.millId, supplierId, items: [] };
      groups.set(key, g);
    }
    g.items.push(bulkItem(r, fotoOf(i)));
  }
  return [...groups.values()];
}

/** A price failure as the row shows it: no price for the day is told apart by its kind. */
export function priceErrorText(error: unknown): string {
  return errorKind(error) === "not_found" ? "Harga belum di-set untuk mill/tanggal ini" : `Gagal ambil harga: ${getErrorMessage(error, "")}`;
}

export const priceKey = (millId: string, tanggal: string): string => `${millId}_${tanggal}`;

// ---- the draft ----------------------------------------------------------------------------

export interface BulkDraft {
  rows: BulkRow[];
  sharedSupplierId: string;
}

const MAX_TEXT = 200;
const text = (v: unknown): string => (typeof v === "string" ? v.slice(0, MAX_TEXT) : "");
const amount = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : 0);

function draftRow(v: unknown): BulkRow {
  const o = typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  const metode: Metode = o.metode === "manual" ? "manual" : "grading";
  const g = o.gradingPersen;
  return {
    tanggalReflas: parseDayText(text(o.tanggalReflas)) ?? "",
    millId: text(o.millId),
    noReflas: text(o.noReflas).toUpperCase().replace(/\s+/g, ""),
    metode,
    jenis: o.jenis === "Brondolan" ? "Brondolan" : "TBS",
    bruto: typeof o.bruto === "number" && Number.isFinite(o.bruto) && o.bruto >= 0 ? o.bruto : undefined,
    gradingPersen: typeof g === "number" && Number.isFinite(g) && g >= 0 && g <= 100 ? g : metode === "manual" ? 0 : DEFAULT_GRADING,
    supir: text(o.supir).toUpperCase(),
    beratMentah: amount(o.beratMentah),
    beratMasak: amount(o.beratMasak),
    insentifHarga: amount(o.insentifHarga),
  };
}

/** The stored draft, or null when there is none, it does not parse, or its rows are 0 or over 500. */
export function readDraft(stored: string | null): BulkDraft | null {
  if (!stored || stored.length > 1_000_000) return null;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { rows, sharedSupplierId } = value as { rows?: unknown; sharedSupplierId?: unknown };
  if (!Array.isArray(rows) || rows.length === 0 || rows.length > MAX_DRAFT_ROWS) return null;
  return { rows: rows.map(draftRow), sharedSupplierId: text(sharedSupplierId) };
}

