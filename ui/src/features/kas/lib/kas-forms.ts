import { z } from "zod";

// The capital forms' values and their messages. Amounts are whole rupiah typed as digits.

const tanggal = z.date({ error: "Tanggal wajib diisi" });
const jumlah = (above: string) => z.number({ error: "Jumlah wajib diisi" }).refine((n) => Number.isFinite(n), "Jumlah wajib diisi").refine((n) => n > 0, above);

export const ambilModalSchema = z.object({
  tanggal,
  bankAccountId: z.string().min(1, "Sumber bank wajib dipilih"),
  jumlah: jumlah("Jumlah harus lebih dari 0"),
  keterangan: z.string().optional(),
});
export type AmbilModalForm = z.infer<typeof ambilModalSchema>;

export const transferKasSchema = z
  .object({
    tanggal,
    dariKategoriAlokasiModalId: z.string().min(1, "Kategori asal wajib dipilih"),
    keKategoriAlokasiModalId: z.string().min(1, "Kategori tujuan wajib dipilih"),
    jumlah: jumlah("Jumlah harus lebih dari 0"),
    keterangan: z.string().optional(),
  })
  .refine((v) => v.dariKategoriAlokasiModalId !== v.keKategoriAlokasiModalId, {
    message: "Kategori asal dan kategori tujuan tidak boleh sama",
    path: ["keKategoriAlokasiModalId"],
  });
export type TransferKasForm = z.infer<typeof transferKasSchema>;

export const transferInternalSchema = z.object({
  companyBankAccountId: z.string().min(1, "Rekening CV wajib dipilih"),
  tanggal,
  jumlah: jumlah("Jumlah harus > 0"),
  namaRelasi: z.string().optional(),
  namaRekening: z.string().optional(),
  keterangan: z.string().optional(),
});
export type TransferInternalForm = z.infer<typeof transferInternalSchema>;

export const METODE_BAYAR = ["cash", "transfer"] as const;

export const pengeluaranSchema = z.object({
  tanggal,
  kategori: z.string().min(1, "Kategori wajib diisi"),
  kategoriTransaksiId: z.string().optional(),
  metodeBayar: z.enum(METODE_BAYAR, { error: "Metode bayar wajib dipilih" }),
  jumlah: jumlah("Jumlah harus lebih dari 0"),
  keterangan: z.string().optional(),
});
export type PengeluaranForm = z.infer<typeof pengeluaranSchema>;

/** The expense names offered when no transaction category of operational costs exists. */
export const FIXED_KATEGORI_PENGELUARAN = [
  "ATK",
  "Gaji",
  "Listrik & Air",
  "BBM & Transport",
  "Internet & Telepon",
  "Maintenance & Perbaikan",
  "Makan",
  "Sewa",
  "Lainnya",
] as const;

export const BLOCKED_LABEL = "Tutup Buku Belum Dilakukan";

/** The submit button's words: busy first, then the closed day, else the form's own. */
export function submitLabel(p: { uploading?: boolean; saving: boolean; blocked: boolean; idle: string; uploadingLabel?: string }): string {
  if (p.uploading && p.uploadingLabel) return p.uploadingLabel;
  if (p.uploading || p.saving) return "Menyimpan...";
  if (p.blocked) return BLOCKED_LABEL;
  return p.idle;
}
