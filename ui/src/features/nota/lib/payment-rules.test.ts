import { describe, expect, it } from "vitest";
import {
  anggapLunasOffered,
  deductionsToSend,
  deductionTotal,
  defaultAmount,
  fromDateTimeInput,
  paymentRefusal,
  paymentTimestamp,
  proofOnlyPayment,
  proofRefusal,
  remainingOf,
  restAfter,
  typedAmount,
  type PaymentContext,
  type PaymentForm,
} from "./payment-rules";

const SUPPLIER_ACC = "d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f51";
const COMPANY_ACC = "e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7a61";
const nbsp = (s: string | undefined) => s?.replace(/\u00a0/g, " ");

describe("the amount", () => {
  it.each([
    ["the remaining amount, rounded", 1_000_000.4, 0, 1_000_000],
    ["less the deductions", 1_000_000, 50_000, 950_000],
    ["nothing when nothing is left", 0, 0, 0],
    ["nothing when the deductions cover it", 40_000, 50_000, 0],
  ])("proposes %s", (_, remaining, cuts, expected) => {
    expect(defaultAmount(remaining, cuts)).toBe(expected);
  });

  it.each([
    ["digits only", "Rp 1.234a5", 1_000_000, 12_345],
    ["capped at the remaining amount", "2000000", 1_000_000, 1_000_000],
    ["0 for an empty text", "", 1_000_000, 0],
    ["uncapped without a remaining amount", "500", 0, 500],
    ["capped at the rounded remaining amount", "999999", 999_998.6, 999_999],
  ])("typed: %s", (_, text, remaining, expected) => {
    expect(typedAmount(text, remaining)).toBe(expected);
  });

  it.each([
    ["a number", 1500, 1500],
    ["a numeric text", "2500.5", 2500.5],
    ["nothing", undefined, 0],
    ["a text that is no number", "abc", 0],
  ])("reads the remaining amount from %s", (_, value, expected) => {
    expect(remainingOf({ sisaBelumBayar: value as number })).toBe(expected);
  });

  it("adds only the deductions above 0, rounded", () => {
    expect(deductionTotal([{ nominal: 1000.4 }, { nominal: 0 }, { nominal: -5 }, { nominal: 2000.3 }])).toBe(3001);
  });

  it.each([
    [1_000_000, 990_000, 0, 10_000, true],
    [1_000_000, 989_999, 0, 10_001, false],
    [1_000_000, 1_000_000, 0, 0, false],
    [1_000_000, 940_000, 50_000, 10_000, true],
  ])("remaining %d, amount %d, deductions %d leave %d; anggap lunas offered: %s", (remaining, amount, cuts, rest, offered) => {
    expect(restAfter(remaining, amount, cuts)).toBe(rest);
    expect(anggapLunasOffered(rest)).toBe(offered);
  });
});

describe("which payment is verified", () => {
  const waiting = { id: "P1", jumlahBayar: 100, needsVerification: true, verifiedAt: null };
  it.each([
    ["no payment", [], undefined],
    ["exactly one waiting payment", [waiting], "P1"],
    ["two waiting payments", [waiting, { ...waiting, id: "P2" }], undefined],
    ["a verified one flagged as waiting", [{ ...waiting, verifiedAt: "2026-12-01T10:00:00Z" }], undefined],
  ])("%s", (_, payments, expected) => {
    expect(proofOnlyPayment(payments)?.id).toBe(expected);
  });
});

describe("the deductions sent", () => {
  it.each([
    ["null without rows", [], null],
    ["an empty list when every row is dropped", [{ key: "a", jenisPotongan: "  ", nominal: 500, keterangan: "" }, { key: "b", jenisPotongan: "X", nominal: 0, keterangan: "" }], []],
    [
      "named rows above 0, trimmed",
      [{ key: "a", jenisPotongan: " Notaris ", nominal: 50_000.4, keterangan: "  " }],
      [{ jenisPotongan: "Notaris", nominal: 50_000, keterangan: null }],
    ],
  ])("%s", (_, rows, expected) => {
    expect(deductionsToSend(rows)).toEqual(expected);
  });
});

describe("the payment time", () => {
  it("is the local time with its offset", () => {
    const d = fromDateTimeInput("2026-12-16T08:05")!;
    expect(paymentTimestamp(d)).toMatch(/^2026-12-16T08:05:00[+-]\d{2}:\d{2}$/);
  });
  it("is nothing for an empty input", () => {
    expect(fromDateTimeInput("")).toBeUndefined();
  });
});

describe("the order in which a new payment is refused", () => {
  const form: PaymentForm = {
    tanggalBayar: new Date(2026, 11, 16, 9, 0),
    jumlahBayar: 500_000,
    metodeBayar: "transfer",
    bankAccountId: SUPPLIER_ACC,
    companyBankAccountId: COMPANY_ACC,
    anggapLunas: false,
  };
  const ctx: PaymentContext = {
    remaining: 1_000_000,
    cuts: 0,
    proofCount: 1,
    supplierAccountIds: [SUPPLIER_ACC],
    companyAccountIds: [COMPANY_ACC],
  };
  it.each<[string, Partial<PaymentForm>, Partial<PaymentContext>, string | null]>([
    ["a sound payment goes", {}, {}, null],
    ["an amount under one rupiah, before a missing proof", { jumlahBayar: 0 }, { proofCount: 0 }, "Jumlah bayar harus lebih dari 0"],
    ["an amount that is too large", { jumlahBayar: 100_000_000_001 }, { remaining: 0 }, "Jumlah bayar terlalu besar"],
    ["no date", { tanggalBayar: undefined }, {}, "Tanggal Bayar wajib diisi"],
    ["no supplier account", { bankAccountId: "" }, {}, "Bank account supplier wajib dipilih untuk metode pembayaran transfer"],
    ["no method", { metodeBayar: "" }, {}, "Periksa isian form (Jumlah Bayar harus lebih dari 0, tanggal wajib, bukti foto wajib)."],
    ["no proof", {}, { proofCount: 0 }, "Bukti foto pembayaran wajib diupload"],
    ["an amount above the remaining amount", { jumlahBayar: 1_000_001 }, {}, "Jumlah bayar tidak boleh melebihi sisa belum bayar (Rp 1.000.000)"],
    [
      "a supplier account of the old form",
      { bankAccountId: "BRI-0534" },
      {},
      "Bank account supplier belum valid (data lama). Silakan update bank account supplier di Master Data Supplier.",
    ],
    ["a supplier account not offered", {}, { supplierAccountIds: [] }, "Bank account supplier yang dipilih tidak valid"],
    // Its message stands under its field; the toast has the general hint.
    ["no company account", { companyBankAccountId: "" }, {}, "Periksa isian form (Jumlah Bayar harus lebih dari 0, tanggal wajib, bukti foto wajib)."],
    ["an inactive company account", {}, { companyAccountIds: [] }, "Rekening CV. ORVI VARLO yang dipilih tidak valid"],
    ["cash needs no account", { metodeBayar: "cash", bankAccountId: "", companyBankAccountId: "" }, {}, null],
    ["anggap lunas beyond the tolerance", { anggapLunas: true, jumlahBayar: 989_999 }, {}, "Sisa pembayaran melebihi toleransi pembulatan maksimal (Rp10.000)"],
    ["anggap lunas within the tolerance", { anggapLunas: true, jumlahBayar: 990_000 }, {}, null],
  ])("%s", (_, f, c, expected) => {
    expect(nbsp(paymentRefusal({ ...form, ...f }, { ...ctx, ...c })?.message) ?? null).toBe(expected);
  });

  it("names the failing fields for the messages under them", () => {
    const r = paymentRefusal({ ...form, jumlahBayar: 0, tanggalBayar: undefined }, ctx);
    expect(r?.fields).toEqual({ jumlahBayar: "Jumlah bayar harus lebih dari 0", tanggalBayar: "Tanggal Bayar wajib diisi" });
  });
});

describe("a proof file", () => {
  const MB = 1024 * 1024;
  it.each([
    ["a PNG of 5 MB", { size: 5 * MB, type: "image/png" }, 0, null],
    ["a PDF", { size: 1000, type: "application/pdf" }, 1, null],
    ["a third file", { size: 1000, type: "image/jpeg" }, 2, "Maksimal 2 foto"],
    ["a file above 5 MB", { size: 5 * MB + 1, type: "image/jpeg" }, 0, "Ukuran file maksimal 5MB"],
    ["a GIF", { size: 1000, type: "image/gif" }, 0, "Format file harus JPG, PNG, atau PDF"],
    ["an empty file", { size: 0, type: "image/png" }, 0, "File bukti kosong"],
  ])("%s", (_, file, held, expected) => {
    expect(proofRefusal(file, held)).toBe(expected);
  });
});
