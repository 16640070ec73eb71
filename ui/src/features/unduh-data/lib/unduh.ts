import { endOfMonth, format, startOfMonth, subDays, subMonths } from "date-fns";

// The evidence categories, the upload kind of each file to fill, and the screen's rules.

export const KATEGORI_BUKTI = [
  { id: "reflas", label: "Reflas", deskripsi: "Foto timbangan & foto surat jalan" },
  { id: "nota", label: "Nota", deskripsi: "Bukti transfer tiap pembayaran nota" },
  { id: "transaksi_harian", label: "Transaksi Harian", deskripsi: "Bukti ambil modal, pengeluaran operasional & transfer" },
  { id: "berita_acara", label: "Berita Acara", deskripsi: "File BA, faktur pajak & bukti transfer mill" },
] as const;

export const MAX_HARI = 366;

export const UPLOAD_KIND: Record<string, string> = {
  reflas_foto: "reflas",
  reflas_surat_jalan: "surat-jalan",
  nota_bukti: "pembayaran",
  ba_file: "berita-acara",
  ba_faktur: "berita-acara",
  ba_bukti_tf: "berita-acara",
};

export function kategoriLabel(id: string): string {
  return KATEGORI_BUKTI.find((k) => k.id === id)?.label ?? id;
}

/** Days from `from` to `to` (UTC midnights), or null when either is not a date. */
export function periodeLength(from: string, to: string): number | null {
  const a = Date.parse(`${from}T00:00:00Z`);
  const b = Date.parse(`${to}T00:00:00Z`);
  if (!/^\d{4}-\d{2}-\d{2}$/.test(from) || !/^\d{4}-\d{2}-\d{2}$/.test(to) || Number.isNaN(a) || Number.isNaN(b)) return null;
  return Math.round((b - a) / 86_400_000);
}

export function periodeValid(from: string, to: string): boolean {
  const n = periodeLength(from, to);
  return n !== null && n >= 0 && n <= MAX_HARI;
}

/** The first reason the download cannot start, or null. An emptied date blocks too. */
export function pesanBlokir(o: { isOnline: boolean; kategori: readonly string[]; from: string; to: string; listFailed: boolean }): string | null {
  if (!o.isOnline) return "Perlu koneksi online — berkas diambil dari server.";
  if (o.kategori.length === 0) return "Pilih minimal satu jenis berkas.";
  const n = periodeLength(o.from, o.to);
  if (n === null) return "Pilih tanggal dari dan sampai.";
  if (n < 0) return "Tanggal dari tidak boleh lebih besar dari tanggal sampai.";
  if (n > MAX_HARI) return `Rentang maksimal ${MAX_HARI} hari. Persempit periodenya.`;
  if (o.listFailed) return "Gagal mengambil daftar berkas. Cek koneksi lalu coba lagi.";
  return null;
}

export function quickRanges(now: Date = new Date()) {
  const d = (x: Date) => format(x, "yyyy-MM-dd");
  const prev = subMonths(now, 1);
  return [
    { label: "7 hari terakhir", from: d(subDays(now, 6)), to: d(now) },
    { label: "Bulan ini", from: d(startOfMonth(now)), to: d(endOfMonth(now)) },
    { label: "Bulan lalu", from: d(startOfMonth(prev)), to: d(endOfMonth(prev)) },
  ];
}

/** Failures grouped by their exact reason, most first; equal counts keep their first appearance. */
export function reasonChips(daftar: readonly { alasan: string }[]): { alasan: string; count: number }[] {
  const chips: { alasan: string; count: number }[] = [];
  for (const f of daftar) {
    const c = chips.find((x) => x.alasan === f.alasan);
    if (c) c.count += 1;
    else chips.push({ alasan: f.alasan, count: 1 });
  }
  return chips.map((c, i) => ({ ...c, i })).sort((a, b) => b.count - a.count || a.i - b.i).map(({ alasan, count }) => ({ alasan, count }));
}

export function missingOnServer(daftar: readonly { alasan: string }[]): number {
  return daftar.filter((f) => f.alasan.toLowerCase().includes("tidak ada di server")).length;
}

const grouped = (n: number) => n.toLocaleString("id-ID");

export function progressText(p: { selesai: number; total: number } | null): { percent: number; text: string } {
  if (!p || p.total <= 0) return { percent: 0, text: "Menyiapkan..." };
  const percent = Math.round((p.selesai / p.total) * 100);
  return { percent, text: `${grouped(p.selesai)} / ${grouped(p.total)} berkas (${percent}%)` };
}
