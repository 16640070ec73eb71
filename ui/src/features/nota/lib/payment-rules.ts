import { format } from "date-fns";
import { formatCurrency } from "@/lib/format";
import type { Nota, Pembayaran, Potongan } from "../api/types";

// The rules of the payment dialog, apart from the screen: amounts, the rounding tolerance and
// the order in which a payment is checked before it is sent. The server checks again.

/** "Anggap lunas" may close a remainder of at most this many rupiah. */
export const ROUNDING_TOLERANCE = 10_000;
export const MAX_AMOUNT = 100_000_000_000;
export const MAX_PROOF_BYTES = 5 * 1024 * 1024;
export const MAX_PROOFS = 2;
export const MAX_DEDUCTION_ROWS = 20;

const toNumber = (v: unknown): number => {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

/** What is still unpaid on the nota, a numeric text read as its number. */
export const remainingOf = (nota: Pick<Nota, "sisaBelumBayar">): number => toNumber(nota.sisaBelumBayar);

export interface DeductionRow {
  key: string;
  jenisPotongan: string;
  nominal: number;
  keterangan: string;
}

/** The sum of the rows' amounts above 0, in whole rupiah. */
export function deductionTotal(rows: readonly Pick<DeductionRow, "nominal">[]): number {
  return Math.round(rows.reduce((sum, r) => (r.nominal > 0 ? sum + r.nominal : sum), 0));
}

/** The amount the dialog proposes: what is left after the deductions, never below 0. */
export const defaultAmount = (remaining: number, cuts: number): number => Math.round(Math.max(0, remaining - cuts));

/** A typed amount: digits only, whole rupiah, capped at the remaining amount when there is one. */
export function typedAmount(text: string, remaining: number): number {
  const digits = text.replace(/\D+/g, "").slice(0, 15);
  if (digits === "") return 0;
  const n = Math.round(Number(digits));
  return remaining > 0 ? Math.min(n, Math.round(remaining)) : n;
}

/** What stays unpaid after this payment and its deductions. */
export const restAfter = (remaining: number, amount: number, cuts: number): number =>
  Math.round(Math.max(0, remaining - amount - cuts));

/** "Anggap lunas" is offered only for a small remainder. */
export const anggapLunasOffered = (rest: number): boolean => rest > 0 && rest <= ROUNDING_TOLERANCE;

/** The payments that wait for verification. */
export const pendingPayments = (payments: readonly Pembayaran[] | undefined): Pembayaran[] =>
  (payments ?? []).filter((p) => p.needsVerification === true && !p.verifiedAt);

/** The one payment to verify with a proof alone; none when there are zero or several. */
export function proofOnlyPayment(payments: readonly Pembayaran[] | undefined): Pembayaran | undefined {
  const pending = pendingPayments(payments);
  return pending.length === 1 ? pending[0] : undefined;
}

/** Deductions of the nota itself, not taken with a payment. */
export const notaDeductions = (cuts: readonly Potongan[] | undefined): Potongan[] => (cuts ?? []).filter((c) => !c.pembayaranId);

/** The rows sent with the payment: named and above 0, trimmed; null when there are no rows. */
export function deductionsToSend(rows: readonly DeductionRow[]) {
  if (rows.length === 0) return null;
  return rows
    .filter((r) => r.jenisPotongan.trim() !== "" && r.nominal > 0)
    .map((r) => ({ jenisPotongan: r.jenisPotongan.trim(), nominal: Math.round(r.nominal), keterangan: r.keterangan.trim() || null }));
}

/** The payment time as the server reads it: local time with its offset. */
export const paymentTimestamp = (d: Date): string => format(d, "yyyy-MM-dd'T'HH:mm:ssxxx");

/** The value of a local date-and-time input (minutes). */
export const dateTimeInputValue = (d: Date): string => format(d, "yyyy-MM-dd'T'HH:mm");

/** A date-and-time input's value as a date; undefined when it holds none. */
export function fromDateTimeInput(text: string): Date | undefined {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(text);
  if (!m) return undefined;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]));
  return Number.isNaN(d.getTime()) ? undefined : d;
}

const ACCOUNT_ID =
  /^([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}|00000000-0000-0000-0000-000000000000|ffffffff-ffff-ffff-ffff-ffffffffffff)$/;

export interface PaymentForm {
  tanggalBayar: Date | undefined;
  jumlahBayar: number;
  metodeBayar: "cash" | "transfer" | "";
  bankAccountId: string;
  companyBankAccountId: string;
  anggapLunas: boolean;
}

export type FieldErrors = Partial<Record<"tanggalBayar" | "jumlahBayar" | "metodeBayar" | "bankAccountId" | "companyBankAccountId", string>>;

/** The field messages shown under the fields. Amounts under one rupiah are no payment. */
export function fieldErrors(f: PaymentForm): FieldErrors {
  const e: FieldErrors = {};
  if (!f.tanggalBayar) e.tanggalBayar = "Tanggal Bayar wajib diisi";
  if (!(f.jumlahBayar >= 1)) e.jumlahBayar = "Jumlah bayar harus lebih dari 0";
  else if (f.jumlahBayar > MAX_AMOUNT) e.jumlahBayar = "Jumlah bayar terlalu besar";
  if (f.metodeBayar !== "cash" && f.metodeBayar !== "transfer") e.metodeBayar = "Metode bayar wajib dipilih";
  if (f.metodeBayar === "transfer") {
    if (!f.bankAccountId.trim()) e.bankAccountId = "Bank account supplier wajib dipilih untuk metode pembayaran transfer";
    if (!f.companyBankAccountId.trim())
      e.companyBankAccountId = "Rekening CV. ORVI VARLO wajib dipilih untuk metode pembayaran transfer";
  }
  return e;
}

export interface PaymentContext {
  remaining: number;
  cuts: number;
  proofCount: number;
  supplierAccountIds: readonly string[];
  companyAccountIds: readonly string[];
}

/**
 * The first reason a new payment cannot be sent, in the order the user meets them; null when it
 * may go. `fields` is set when the reason is a field's own message.
 */
export function paymentRefusal(f: PaymentForm, c: PaymentContext): { message: string; fields?: FieldErrors } | null {
  const fields = fieldErrors(f);
  if (Object.keys(fields).length > 0) {
    const message =
      fields.jumlahBayar ??
      fields.tanggalBayar ??
      fields.bankAccountId ??
      "Periksa isian form (Jumlah Bayar harus lebih dari 0, tanggal wajib, bukti foto wajib).";
    return { message, fields };
  }
  if (c.proofCount === 0) return { message: "Bukti foto pembayaran wajib diupload" };
  if (c.remaining > 0 && f.jumlahBayar > c.remaining)
    return { message: `Jumlah bayar tidak boleh melebihi sisa belum bayar (${formatCurrency(c.remaining)})` };
  if (f.metodeBayar === "transfer") {
    if (!ACCOUNT_ID.test(f.bankAccountId))
      return {
        message: "Bank account supplier belum valid (data lama). Silakan update bank account supplier di Master Data Supplier.",
      };
    if (!c.supplierAccountIds.includes(f.bankAccountId)) return { message: "Bank account supplier yang dipilih tidak valid" };
    if (!c.companyAccountIds.includes(f.companyBankAccountId)) return { message: "Rekening CV. ORVI VARLO yang dipilih tidak valid" };
  }
  if (f.anggapLunas && restAfter(c.remaining, f.jumlahBayar, c.cuts) > ROUNDING_TOLERANCE)
    return { message: "Sisa pembayaran melebihi toleransi pembulatan maksimal (Rp10.000)" };
  return null;
}

export type ProofRefusal = "Maksimal 2 foto" | "Ukuran file maksimal 5MB" | "Format file harus JPG, PNG, atau PDF" | "File bukti kosong";

const PROOF_TYPES = new Set(["image/png", "image/jpeg", "application/pdf"]);

/** Why a picked proof file is refused, or null. `held` is the number already held. */
export function proofRefusal(file: Pick<File, "size" | "type">, held: number): ProofRefusal | null {
  if (held >= MAX_PROOFS) return "Maksimal 2 foto";
  if (file.size > MAX_PROOF_BYTES) return "Ukuran file maksimal 5MB";
  if (!PROOF_TYPES.has(file.type)) return "Format file harus JPG, PNG, atau PDF";
  if (file.size === 0) return "File bukti kosong";
  return null;
}
