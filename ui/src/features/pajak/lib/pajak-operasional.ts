// The operational tax estimate: which withholding tax a category falls under, the rates kept in
// browser storage, and the tax owed per kind.
import type { RekapKategoriPajak } from "@/lib/laporan-pajak";

export type JenisPajak = "pph21" | "pph22" | "pph23" | "none";
export type TarifPajak = Record<"pph21" | "pph22" | "pph23", number>;

export const TARIF_KEY = "laporan_pajak_operasional_tarif";
export const MAPPING_KEY = "laporan_pajak_operasional_mapping";
export const DEFAULT_TARIF: TarifPajak = { pph21: 5, pph22: 1.5, pph23: 2 };
export const JENIS_PAJAK: readonly JenisPajak[] = ["pph21", "pph22", "pph23", "none"];
export const JENIS_LABEL: Record<JenisPajak, string> = {
  pph21: "PPh 21 (Gaji)",
  pph22: "PPh 22",
  pph23: "PPh 23",
  none: "Tidak dikenakan",
};

const isJenis = (v: unknown): v is JenisPajak => typeof v === "string" && (JENIS_PAJAK as readonly string[]).includes(v);

/** A rate within 0..100; anything unreadable is 0. */
export function clampTarif(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  if (!Number.isFinite(n)) return 0;
  return Math.min(100, Math.max(0, n));
}

/** The stored rates over the defaults; unreadable storage gives the defaults. */
export function parseTarif(stored: string | null): TarifPajak {
  if (!stored) return { ...DEFAULT_TARIF };
  try {
    const v: unknown = JSON.parse(stored);
    if (typeof v !== "object" || v === null || Array.isArray(v)) return { ...DEFAULT_TARIF };
    const out = { ...DEFAULT_TARIF };
    for (const key of ["pph21", "pph22", "pph23"] as const) {
      const r = (v as Record<string, unknown>)[key];
      if (typeof r === "number" && Number.isFinite(r)) out[key] = clampTarif(r);
    }
    return out;
  } catch {
    return { ...DEFAULT_TARIF };
  }
}

/** The stored category → kind mapping; unreadable storage or kinds give none. */
export function parseMapping(stored: string | null): Record<string, JenisPajak> {
  if (!stored) return {};
  try {
    const v: unknown = JSON.parse(stored);
    if (typeof v !== "object" || v === null || Array.isArray(v)) return {};
    const out: Record<string, JenisPajak> = {};
    for (const [k, kind] of Object.entries(v as Record<string, unknown>)) if (isJenis(kind)) out[k] = kind;
    return out;
  } catch {
    return {};
  }
}

export const isNotaRow = (row: RekapKategoriPajak) => row.referensiType === "nota";

/** The key a chosen kind is stored under. */
export function rowKey(row: RekapKategoriPajak): string {
  if (isNotaRow(row)) return "__nota__";
  return row.kategoriId ? row.kategoriId : (row.kategori ?? "");
}

export function defaultJenis(row: RekapKategoriPajak): JenisPajak {
  if (isNotaRow(row)) return "pph23";
  switch (row.kodeKategori) {
    case "BIAYA-GAJI":
      return "pph21";
    case "BIAYA-SEWA":
    case "BIAYA-LAHAN":
    case "BIAYA-JASA":
      return "pph23";
    default:
      return "none";
  }
}

export function chosenJenis(row: RekapKategoriPajak, mapping: Record<string, JenisPajak>): JenisPajak {
  return mapping[rowKey(row)] ?? defaultJenis(row);
}

export const totalOf = (row: RekapKategoriPajak) => (typeof row.total === "number" && Number.isFinite(row.total) ? row.total : 0);

export interface EstimasiPajak {
  jenis: Exclude<JenisPajak, "none">;
  dpp: number;
  tarif: number;
  pajak: number;
}

/** Per withholding kind with a base above 0: its base, rate and the tax owed in whole rupiah. */
export function estimasiPajak(rows: RekapKategoriPajak[], mapping: Record<string, JenisPajak>, tarif: TarifPajak): EstimasiPajak[] {
  const out: EstimasiPajak[] = [];
  for (const jenis of ["pph21", "pph22", "pph23"] as const) {
    const dpp = rows.filter((r) => chosenJenis(r, mapping) === jenis).reduce((s, r) => s + totalOf(r), 0);
    if (dpp === 0) continue;
    out.push({ jenis, dpp, tarif: tarif[jenis], pajak: Math.round((dpp * tarif[jenis]) / 100) });
  }
  return out;
}
