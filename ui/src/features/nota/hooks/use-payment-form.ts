import { useState } from "react";
import type { VerifyPembayaranInput } from "../api/nota-service";
import type { AccountChoice } from "../api/payment-accounts";
import {
  anggapLunasOffered,
  dateTimeInputValue,
  deductionsToSend,
  deductionTotal,
  defaultAmount,
  fromDateTimeInput,
  paymentRefusal,
  paymentTimestamp,
  restAfter,
  type DeductionRow,
  type FieldErrors,
} from "../lib/payment-rules";

export type Metode = "cash" | "transfer" | "";

/**
 * The fields of a new payment and how they follow each other: the amount follows the remaining
 * amount and the deductions, "anggap lunas" goes once the rest is beyond the rounding tolerance,
 * the accounts follow the method.
 */
export function usePaymentForm(remaining: number, supplierOffered: AccountChoice[]) {
  const [tanggal, setTanggal] = useState(() => dateTimeInputValue(new Date()));
  const [amount, setAmount] = useState(() => defaultAmount(remaining, 0));
  const [metode, setMetode] = useState<Metode>("");
  const [bankAccountId, setBankAccountId] = useState("");
  const [companyBankAccountId, setCompanyBankAccountId] = useState("");
  const [keterangan, setKeterangan] = useState("");
  const [anggapLunas, setAnggapLunas] = useState(false);
  const [rows, setRows] = useState<DeductionRow[]>([]);
  const [errors, setErrors] = useState<FieldErrors>({});

  const cuts = deductionTotal(rows);
  const rest = restAfter(remaining, amount, cuts);

  // The amount follows the remaining amount when the opener's nota changes.
  const [lastRemaining, setLastRemaining] = useState(remaining);
  if (lastRemaining !== remaining) {
    setLastRemaining(remaining);
    setAmount(defaultAmount(remaining, cuts));
    setAnggapLunas(false);
  }

  const applyAmount = (next: number, nextCuts: number) => {
    setAmount(next);
    if (!anggapLunasOffered(restAfter(remaining, next, nextCuts))) setAnggapLunas(false);
  };
  const changeRows = (next: DeductionRow[]) => {
    setRows(next);
    const nextCuts = deductionTotal(next);
    applyAmount(defaultAmount(remaining, nextCuts), nextCuts);
  };
  const chooseMetode = (value: string | undefined) => {
    const m = value === "cash" || value === "transfer" ? value : "";
    setMetode(m);
    if (m === "transfer" && !bankAccountId && supplierOffered[0]) setBankAccountId(supplierOffered[0].id);
    if (m === "cash") {
      setBankAccountId("");
      setCompanyBankAccountId("");
    }
  };

  /**
   * The payment to send with its first proof, or the refusal's text (the fields' messages are
   * set either way).
   */
  const request = (
    ctx: { proofCount: number; companyAccountIds: string[] },
    proof: string | undefined,
  ): { input: VerifyPembayaranInput } | { refusal: string } => {
    const form = { tanggalBayar: fromDateTimeInput(tanggal), jumlahBayar: amount, metodeBayar: metode, bankAccountId, companyBankAccountId, anggapLunas };
    const refusal = paymentRefusal(form, {
      remaining,
      cuts,
      proofCount: ctx.proofCount,
      supplierAccountIds: supplierOffered.map((a) => a.id),
      companyAccountIds: ctx.companyAccountIds,
    });
    setErrors(refusal?.fields ?? {});
    if (refusal || !proof || !form.tanggalBayar) return { refusal: refusal?.message ?? "Bukti foto pembayaran wajib diupload" };
    const transfer = metode === "transfer";
    return {
      input: {
        pembayaranId: null,
        jumlahBayar: Math.round(amount),
        metodeBayar: metode,
        bankAccountId: transfer ? bankAccountId : null,
        jenisTransfer: null,
        companyBankAccountId: transfer ? companyBankAccountId : null,
        tanggalBayar: paymentTimestamp(form.tanggalBayar),
        buktiFotoBase64: proof,
        keterangan: keterangan.trim() || null,
        potongan: deductionsToSend(rows),
        anggapLunas,
      },
    };
  };

  return {
    values: { tanggal, amount, metode, bankAccountId, companyBankAccountId, keterangan, anggapLunas, rows },
    errors,
    remaining,
    cuts,
    rest,
    setTanggal,
    applyAmount,
    changeRows,
    chooseMetode,
    setBankAccountId,
    setCompanyBankAccountId,
    setKeterangan,
    setAnggapLunas,
    request,
  };
}

export type PaymentForm = ReturnType<typeof usePaymentForm>;
