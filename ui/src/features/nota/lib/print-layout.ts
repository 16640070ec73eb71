import { formatDate, formatInteger, formatNumber } from "@/lib/format";
import type { Nota, NotaApproval } from "../api/types";
import { displayTotals, type NotaDisplayRow } from "./display-rows";
import { notaCreatorName } from "./labels";
import type { NotaPrintPage, PotonganLine } from "./print-pages";

// What the printed nota and its spreadsheet say, cell by cell. Both read these, so the paper and
// the file never disagree. Whole figures read as the receipt shows them (no fraction); prices and
// the last deduction line keep up to three decimals.

export const NOTA_PRINT_TITLE = "NOTA PEMBAYARAN REFLAS TBS";
export const NOTA_PRINT_WARNINGS = [
  "KAMI TIDAK MELAYANI PEMBELIAN TBS ILEGAL",
  "HARAP DI HITUNG KEMBALI SETIAP ADA PEMBAYARAN",
] as const;

/** Rows of the delivery table on one printed page. */
export const NOTA_ROWS_PER_PAGE = 10;
/** The table is filled with empty rows up to this many. */
export const NOTA_MIN_TABLE_ROWS = 7;

/** The eleven column heads; a second part stands on its own line. */
export const NOTA_TABLE_HEADERS: ReadonlyArray<readonly [string] | readonly [string, string]> = [
  ["No"],
  ["Tanggal", "Reflas"],
  ["Driver"],
  ["No.Seri"],
  ["Bruto"],
  ["Grad", "( % )"],
  ["Grad", "( Kg )"],
  ["Netto"],
  ["P K S"],
  ["Harga /", "Kg"],
  ["Jumlah", "( Rp )"],
];

/** Columns (1-based) printed in red on screen. */
export const NOTA_RED_COLUMNS: ReadonlySet<number> = new Set([7, 8, 11]);

export const SIGNATURE_RECEIVER_BLANK = "....................";
export const SIGNATURE_APPROVER_BLANK = ".....................";
/** Who signs for the business until the installation names someone: a line to sign over. */
export const NOTA_SIGNATORY_DEFAULT = SIGNATURE_RECEIVER_BLANK;

const text = (v: string | null | undefined): string => (v ? v : "-");
const whole = (v: number | null | undefined): string => formatInteger(v ?? undefined);
/** A whole amount as the receipt prints it ("1.250.000"). */
export const notaAmountText = whole;

/** A row starts a printed page when it is the 11th, 21st, … row of the table. */
export const startsPrintedPage = (index: number): boolean => index > 0 && index % NOTA_ROWS_PER_PAGE === 0;

export function gradingPercentText(v: number | null | undefined): string {
  return typeof v === "number" && Number.isFinite(v) ? `${v.toFixed(1)}%` : "-";
}

export interface NotaRowCells {
  no: string;
  tanggal: string;
  driver: string;
  noSeri: string;
  bruto: string;
  gradPct: string;
  gradKg: string;
  netto: string;
  pks: string;
  harga: string;
  jumlah: string;
}

export function notaRowCells(row: NotaDisplayRow, index: number): NotaRowCells {
  return {
    no: String(index + 1),
    tanggal: formatDate(row.tanggalReflas, "dd/MM/yy"),
    driver: text(row.supir),
    noSeri: text(row.noReflas),
    bruto: whole(row.bruto ?? row.beratNetto ?? 0),
    gradPct: gradingPercentText(row.gradingPersen),
    gradKg: whole(row.gradingKg ?? 0),
    netto: whole(row.netto),
    pks: text(row.millKode),
    harga: formatNumber(row.harga ?? 0),
    jumlah: whole(row.jumlah),
  };
}

export function notaTotalCells(rows: readonly NotaDisplayRow[]): { bruto: string; netto: string; jumlah: string } {
  const t = displayTotals(rows);
  return { bruto: whole(t.bruto), netto: whole(t.netto), jumlah: whole(t.jumlah) };
}

export function potonganLineText(line: PotonganLine, index: number): string {
  return line.jenisPotongan ? `${index + 1}. ${line.jenisPotongan}` : `${index + 1}.`;
}

export function potonganLineAmount(line: PotonganLine, index: number, count: number): string {
  return index === count - 1 ? formatNumber(line.nominal) : whole(line.nominal);
}

/** Which of "Tunai" and "Transfer" is struck through on the remaining-amount line. */
export function struckMethod(page: Pick<NotaPrintPage, "metodeBayar">): "Tunai" | "Transfer" | null {
  if (page.metodeBayar === "transfer") return "Tunai";
  if (page.metodeBayar === "cash") return "Transfer";
  return null;
}

export interface NotaSignatureNames {
  signatory: string;
  receiver: string;
  firstApprover: string;
  secondApprover: string;
  creator: string;
}

const byUrutan = (a: NotaApproval, b: NotaApproval): number => (a.urutan ?? 0) - (b.urutan ?? 0);

/**
 * The people who checked the nota, for "Diperiksa oleh": the approval steps only (not a revision
 * request, a rejection or a cancelled approval), in their order, each person once.
 */
export function notaCheckers(nota: Pick<Nota, "approvals">): string[] {
  const names: string[] = [];
  const seen = new Set<string>();
  for (const a of [...(nota.approvals ?? [])].sort(byUrutan)) {
    if (a?.status !== "approved") continue;
    const who = a.userId || a.user?.id || a.user?.nama || "";
    if (who && seen.has(who)) continue;
    if (who) seen.add(who);
    names.push(a.user?.nama || SIGNATURE_APPROVER_BLANK);
  }
  return names;
}

export function notaSignatureNames(nota: Nota, signatory: string): NotaSignatureNames {
  const [first, second] = notaCheckers(nota);
  return {
    signatory,
    receiver: SIGNATURE_RECEIVER_BLANK,
    firstApprover: first ?? SIGNATURE_APPROVER_BLANK,
    secondApprover: second ?? SIGNATURE_APPROVER_BLANK,
    creator: notaCreatorName(nota),
  };
}

export const notaTanggalText = (nota: Pick<Nota, "tanggalNota">): string => formatDate(nota.tanggalNota, "dd/MM/yyyy");
export const notaSupplierName = (nota: Pick<Nota, "supplier">): string => text(nota.supplier?.nama);
export const notaSupplierAlamat = (nota: Pick<Nota, "supplier">): string => text(nota.supplier?.alamat);
export const notaExcelFileName = (nota: Pick<Nota, "noNota">): string => `Nota-${nota.noNota}.xlsx`;
