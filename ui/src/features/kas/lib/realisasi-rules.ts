import { formatLaporanAmount } from "./laporan-harian";

// The realisation form's rules: which categories it offers, which amount a category takes,
// the boxes it works out and the checks before anything is sent.

export interface RealisasiSettings {
  nota: string | null;
  operasional: string | null;
}

/** The categories offered: the designated ones when a setting names any, else every active one. */
export function realisasiCategories<T extends { id: string }>(active: readonly T[], s: RealisasiSettings): T[] {
  const named = [s.nota, s.operasional].filter((id): id is string => !!id);
  return named.length === 0 ? [...active] : active.filter((k) => named.includes(k.id));
}

/** A designated category counts its physical money (modal nyata); any other states what it used. */
export const isDesignated = (kategoriId: string, s: RealisasiSettings) => kategoriId !== "" && (kategoriId === s.nota || kategoriId === s.operasional);

const rp = (n: number) => `Rp ${formatLaporanAmount(n)}`;

/** "Selisih (Otomatis)": actual minus system, "+" in front above 0. */
export function selisihText(modalNyata: number, sistem: number): { text: string; sign: -1 | 0 | 1 } {
  const d = modalNyata - sistem;
  return { text: `${d > 0 ? "+" : ""}${rp(d)}`, sign: d > 0 ? 1 : d < 0 ? -1 : 0 };
}

/** "Sisa Setelah Realisasi" and the difference booked with it. */
export function sisaTexts(terpakai: number, sistem: number): { sisa: string; selisih: string } {
  return { sisa: rp(Math.max(0, sistem - terpakai)), selisih: `Selisih tercatat otomatis: -${rp(terpakai)}` };
}

export interface RealisasiValues {
  tanggal: string;
  kategoriId: string;
  modalNyata: number;
  uangTerpakai: number;
}

export type RealisasiErrors = Partial<Record<"tanggal" | "kategori" | "amount", string>>;

function amountFault(v: unknown, name: "Modal nyata" | "Uang terpakai"): string | null {
  if (typeof v !== "number" || !Number.isFinite(v)) return `${name} wajib diisi`;
  if (!Number.isInteger(v)) return `${name} harus bilangan bulat`;
  if (v < 0) return `${name} harus >= 0`;
  return null;
}

/** The checks in their order; an empty object lets the form ask for confirmation. */
export function realisasiErrors(v: RealisasiValues, designated: boolean, sistem: number): RealisasiErrors {
  const errors: RealisasiErrors = {};
  if (!v.tanggal) errors.tanggal = "Tanggal wajib diisi";
  if (!v.kategoriId) errors.kategori = "Kategori wajib dipilih";
  const own = designated ? amountFault(v.modalNyata, "Modal nyata") : amountFault(v.uangTerpakai, "Uang terpakai");
  if (own) errors.amount = own;
  if (Object.keys(errors).length > 0) return errors;
  if (designated) {
    if (v.modalNyata <= 0) errors.amount = "Modal nyata wajib diisi";
  } else if (v.uangTerpakai <= 0) {
    errors.amount = "Uang terpakai wajib diisi";
  } else if (v.uangTerpakai > sistem) {
    errors.amount = `Uang terpakai tidak boleh melebihi modal sistem (${formatLaporanAmount(sistem)})`;
  }
  return errors;
}
