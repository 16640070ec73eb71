import { describe, expect, it } from "vitest";
import { formatCurrency } from "@/lib/format";
import { typedWholeAmount } from "@/lib/input-rules";
import { expenseAllowed, expenseBox, transferPreview } from "./balance-rules";
import { buktiRefusal } from "./bukti-rules";
import { filledSettings } from "./settings-form";
import { dedupeAccounts, soleActiveAccount, supplierWithAccounts, type RelasiAccount } from "./supplier-accounts";

const acc = (id: string, over: Partial<RelasiAccount> = {}): RelasiAccount => ({ id, namaBank: "BRI", noRekening: "123", atasNama: "Budi", isActive: true, ...over });

describe("money on the capital forms", () => {
  it.each([
    ["1.500.000", 1_500_000],
    ["", 0],
    ["12ab3", 123],
  ])("typed %j is %d", (text, n) => expect(typedWholeAmount(text)).toBe(n));

  it("writes rupiah without fraction, halves away from zero, never -0", () => {
    expect(formatCurrency(1_500_000)).toBe("Rp\u00a01.500.000");
    expect(formatCurrency(-0)).toBe("Rp\u00a00");
  });

  it.each([
    ["covered", 10_000_000, 2_500_000, { checked: true, covered: true, sourceAfter: 7_500_000, targetAfter: 3_500_000 }],
    ["equal is covered", 2_500_000, 2_500_000, { checked: true, covered: true, sourceAfter: 0, targetAfter: 3_500_000 }],
    ["beyond the source", 10_000_000, 10_000_001, { checked: true, covered: false }],
    ["no amount, no check", 10_000_000, 0, { checked: false, covered: false }],
  ])("transfer preview: %s", (_n, sourceSisa, jumlah, expected) => {
    expect(transferPreview({ sourceId: "a", targetId: "b", jumlah, sourceSisa, targetSisa: 1_000_000 })).toEqual(expected);
  });

  it("an expense beyond the remainder: box at 0 and blocked in cash, allowed by transfer", () => {
    expect(expenseBox({ metodeBayar: "cash", jumlah: 350_000, configured: true, sisa: 300_000 })).toEqual({ shown: true, covered: false, after: 0 });
    expect(expenseAllowed("cash", 300_000, 350_000)).toBe(false);
    expect(expenseAllowed("transfer", 300_000, 350_000)).toBe(true);
    expect(expenseBox({ metodeBayar: "transfer", jumlah: 350_000, configured: true, sisa: 300_000 }).shown).toBe(false);
    expect(expenseAllowed("cash", 350_000, 350_000)).toBe(true);
  });
});

describe("proof files", () => {
  it.each([
    [{ size: 5 * 1024 * 1024, type: "image/png" }, undefined],
    [{ size: 5 * 1024 * 1024 + 1, type: "image/png" }, "Ukuran file maksimal 5MB"],
    [{ size: 10, type: "image/gif" }, "Format file harus JPG, PNG, atau PDF"],
    [{ size: 10, type: "application/pdf" }, undefined],
    [{ size: 10, type: "image/jpg" }, undefined],
  ])("%j → %s", (file, refusal) => expect(buktiRefusal(file)).toBe(refusal));
});

describe("supplier accounts of a transfer out", () => {
  it("drops embedded repeats, keeps the first, and makes them the record's list", () => {
    const a = acc("a1");
    const b = acc("a2"); // same bank, number and holder
    const c = acc("a3", { noRekening: "999", isActive: false });
    const { supplier, accounts } = supplierWithAccounts({ id: "s", nama: "Budi", _embed: { bankAccounts: [a, b, c] } });
    expect(accounts.map((x) => x.id)).toEqual(["a1", "a3"]);
    expect(supplier.bankAccounts?.map((x) => x.id)).toEqual(["a1", "a3"]);
    expect(soleActiveAccount(accounts)?.id).toBe("a1");
  });

  it("shows the record's own list unchanged", () => {
    const own = [acc("a1"), acc("a2")];
    const { supplier, accounts } = supplierWithAccounts({ id: "s", nama: "Budi", bankAccounts: own });
    expect(supplier.bankAccounts).toBe(own);
    expect(accounts.map((x) => x.id)).toEqual(["a1"]);
  });

  it("chooses nothing with two active accounts or none", () => {
    expect(soleActiveAccount([acc("a1"), acc("a2", { noRekening: "2" })])).toBeUndefined();
    expect(soleActiveAccount([acc("a1", { isActive: false })])).toBeUndefined();
    expect(soleActiveAccount(dedupeAccounts([]))).toBeUndefined();
  });
});

describe("capital settings fill", () => {
  const stored = { nota: { value: "k1" }, operasional: { value: "k9" }, resetTime: { value: "07:30" } };
  it("takes a stored id only when an active category has it", () => {
    expect(filledSettings(stored, ["k1", "k2"])).toEqual({ defaultKategoriNota: "k1", defaultKategoriOperasional: "", resetTime: "07:30" });
  });
  it("keeps the defaults, 10:00 included, without an active category", () => {
    expect(filledSettings(stored, [])).toBeNull();
  });
  it("a missing or empty reset time is 10:00; a time without its zero stays as it is", () => {
    expect(filledSettings({ nota: null, operasional: { value: "" }, resetTime: null }, ["k1"])).toEqual({
      defaultKategoriNota: "",
      defaultKategoriOperasional: "",
      resetTime: "10:00",
    });
    expect(filledSettings({ nota: null, operasional: null, resetTime: { value: "9:00" } }, ["k1"])?.resetTime).toBe("9:00");
  });
});
