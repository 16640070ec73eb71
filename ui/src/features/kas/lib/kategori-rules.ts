import { z } from "zod";
import { isActiveRecord, type KategoriTransaksi } from "../api/queries";

// The category forms' checks and the transaction list's on-screen filters.

/** A new allocation category's code: "KAM-" and four digits. Not checked for uniqueness. */
export function generateKategoriKode(random: () => number = Math.random): string {
  return `KAM-${String(Math.floor(random() * 10000) % 10000).padStart(4, "0")}`;
}

export const kategoriAlokasiModalSchema = z.object({
  kode: z.string().min(1, { error: "Kode harus diisi" }).max(20, { error: "Kode maksimal 20 karakter" }),
  nama: z.string().min(1, { error: "Nama harus diisi" }).max(50, { error: "Nama maksimal 50 karakter" }),
  keterangan: z.string().max(255, { error: "Keterangan maksimal 255 karakter" }).optional(),
  isActive: z.boolean().optional(),
});
export type KategoriAlokasiModalForm = z.infer<typeof kategoriAlokasiModalSchema>;

export const TIPE_KATEGORI = [
  ["pendapatan", "Pendapatan"],
  ["hpp", "HPP"],
  ["biaya_operasional", "Biaya Operasional"],
] as const;

const TIPE_LABEL: ReadonlyMap<string, string> = new Map(TIPE_KATEGORI);
export const tipeLabel = (tipe: string | undefined): string => (tipe ? (TIPE_LABEL.get(tipe) ?? tipe) : "");

export const kategoriTransaksiSchema = z.object({
  kode: z
    .string()
    .min(1, { error: "Kode wajib diisi" })
    .max(20, { error: "Kode maksimal 20 karakter" })
    .regex(/^[A-Z0-9-]+$/, { error: "Kode harus huruf besar, angka, atau tanda hubung" }),
  nama: z.string().min(1, { error: "Nama wajib diisi" }).max(50, { error: "Nama maksimal 50 karakter" }),
  tipe: z.enum(["pendapatan", "hpp", "biaya_operasional"], { error: "Tipe harus dipilih" }),
  isActive: z.boolean().default(true),
});
export type KategoriTransaksiForm = z.infer<typeof kategoriTransaksiSchema>;

/** The transaction list's filters, all applied on the screen. */
export interface KategoriTransaksiFilter {
  search: string;
  tipe: string | undefined;
  /** true: only active rows; false: only inactive ones; undefined: all. */
  aktif: boolean | undefined;
}

export const NO_KATEGORI_FILTER: KategoriTransaksiFilter = { search: "", tipe: undefined, aktif: undefined };

export function filterKategoriTransaksi(rows: readonly KategoriTransaksi[], f: KategoriTransaksiFilter): KategoriTransaksi[] {
  const q = f.search.toLowerCase();
  return rows.filter(
    (k) =>
      (q === "" || k.nama.toLowerCase().includes(q) || (k.kode ?? "").toLowerCase().includes(q)) &&
      (f.tipe === undefined || k.tipe === f.tipe) &&
      (f.aktif === undefined || isActiveRecord(k) === f.aktif),
  );
}

/** A toggle pressed: its filter on, or off again when it was the one on. */
export const toggleAktif = (current: boolean | undefined, pressed: boolean): boolean | undefined =>
  current === pressed ? undefined : pressed;

export const anyKategoriFilter = (f: KategoriTransaksiFilter) => f.search !== "" || f.tipe !== undefined || f.aktif !== undefined;
