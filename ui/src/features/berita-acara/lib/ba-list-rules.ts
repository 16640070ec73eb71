import { formatCurrency, formatDate } from "@/lib/format";
import type { BaMill, BeritaAcara } from "@/entities/berita-acara/api";

// What the BA list shows of a row, and the small sums of its e-Faktur dialog.

export const STATUS_REKONSILIASI: Record<string, string> = { belum: "Belum", selesai: "Selesai", ada_selisih: "Ada Selisih" };

export const statusRekonsiliasiLabel = (s: string | null | undefined): string => (s ? (STATUS_REKONSILIASI[s] ?? s) : "-");

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export type PaymentStatus = { kind: "lunas" } | { kind: "sebagian"; percent: number; detail: string } | { kind: "belum" };

/** Paid when marked "lunas" or the payments reach the bill; else the share received so far. */
export function paymentStatus(row: Pick<BeritaAcara, "totalTagihan" | "pembayaranDiterima" | "statusPembayaran">): PaymentStatus {
  const t = num(row.totalTagihan);
  const d = num(row.pembayaranDiterima);
  if (row.statusPembayaran === "lunas" || (t > 0 && d >= t)) return { kind: "lunas" };
  if (d > 0) {
    const percent = t > 0 ? Math.min(100, Math.round((d / t) * 100)) : 0;
    return { kind: "sebagian", percent, detail: `${formatCurrency(d)} / ${formatCurrency(t)}` };
  }
  return { kind: "belum" };
}

export function paymentStatusLabel(s: PaymentStatus): string {
  return s.kind === "lunas" ? "Lunas ✓" : s.kind === "sebagian" ? `Sebagian ${s.percent}%` : "Belum";
}

/** The mill cell: one mill's code (else name); several mills' codes, their names as the tooltip. */
export function millCell(row: Pick<BeritaAcara, "mill" | "mills">): { text: string; title?: string } {
  const list: BaMill[] = Array.isArray(row.mills) && row.mills.length > 0 ? row.mills : row.mill ? [row.mill] : [];
  if (list.length === 0) return { text: "—" };
  if (list.length === 1) return { text: list[0]!.kode || list[0]!.nama || "—" };
  return { text: list.map((m) => m.kode ?? "").join(", "), title: list.map((m) => m.nama ?? "").join(" · ") };
}

const dayOf = (s: string | null | undefined) => (typeof s === "string" ? s.slice(0, 10) : "");

export function periodeText(row: Pick<BeritaAcara, "periodeAwal" | "periodeAkhir">): string {
  const a = formatDate(row.periodeAwal ?? null);
  if (dayOf(row.periodeAwal) !== "" && dayOf(row.periodeAwal) === dayOf(row.periodeAkhir)) return a;
  return `${a} - ${formatDate(row.periodeAkhir ?? null)}`;
}

/** The stored address of the BA document, `fileBa` first. */
export const baDocument = (row: Pick<BeritaAcara, "fileBa" | "fileBA">): string => (row.fileBa || row.fileBA || "").trim();

/** The last path segment of an address (without its query). */
export function fileNameOf(address: string): string {
  const path = address.split(/[?#]/)[0] ?? "";
  const seg = path.split("/").filter((s) => s !== "");
  return seg.length > 0 ? seg[seg.length - 1]! : "";
}

/** The rows whose id holds the typed text, case aside. */
export function searchById<T extends { id?: string | null }>(rows: T[], text: string): T[] {
  const q = text.trim().toLowerCase();
  if (q === "") return rows;
  return rows.filter((r) => (r.id ?? "").toLowerCase().includes(q));
}

/** The typed e-Faktur total: "," and "." dropped; not a number is 0; empty is the selection's sum. */
export function efakturTotal(typed: string, sum: number): number {
  if (typed.trim() === "") return sum;
  const n = Number(typed.replace(/[.,]/g, "").trim());
  return Number.isFinite(n) ? n : 0;
}

/** The footer's line: page 0 of 0 when there is nothing to show. */
export function footerText(pageIndex: number, pages: number, rows: number): string {
  return `Halaman ${pages === 0 ? 0 : pageIndex + 1} dari ${pages} (Total: ${rows} BA)`;
}
