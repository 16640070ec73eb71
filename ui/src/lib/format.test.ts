import { describe, expect, it, vi } from "vitest";
import {
  formatCurrency,
  formatDate,
  formatDecimal4,
  formatInteger,
  formatNumber,
  parseDateText,
  terbilang,
} from "./format";

const NBSP = "\u00a0";

describe("formatCurrency", () => {
  it.each([
    [1500000, `Rp${NBSP}1.500.000`],
    [0, `Rp${NBSP}0`],
    [-2500, `-Rp${NBSP}2.500`],
    [1234.5, `Rp${NBSP}1.235`],
    [-1234.5, `-Rp${NBSP}1.235`],
    [-0.4, `Rp${NBSP}0`],
    [Number.NaN, `Rp${NBSP}0`],
    [Number.POSITIVE_INFINITY, `Rp${NBSP}0`],
    ["12", `Rp${NBSP}0`],
    [null, `Rp${NBSP}0`],
  ])("%s → %s", (value, text) => {
    expect(formatCurrency(value)).toBe(text);
  });

  it.each([
    [null, "-"],
    [undefined, "-"],
    [Number.NaN, "-"],
    ["12", "-"],
    [0, `Rp${NBSP}0`],
    [-2500, `-Rp${NBSP}2.500`],
  ])("a screen that shows a gap for no amount: %s → %s", (value, text) => {
    expect(formatCurrency(value, "-")).toBe(text);
  });
});

describe("formatDate", () => {
  it("formats dates with Indonesian names", () => {
    expect(formatDate("2025-03-07")).toBe("07 Maret 2025");
    expect(formatDate("2025-03-07", "dd/MM/yyyy")).toBe("07/03/2025");
    expect(formatDate(new Date(2025, 7, 17), "dd MMM yyyy")).toBe("17 Agt 2025");
    expect(formatDate(new Date(2025, 0, 5), "EEEE")).toBe("Minggu");
  });

  it("shows the local calendar day of a time with an offset", () => {
    const input = "2025-03-07T23:30:00+07:00";
    const local = new Date(input);
    const expected = `${String(local.getDate()).padStart(2, "0")}/${String(local.getMonth() + 1).padStart(2, "0")}/${local.getFullYear()}`;
    expect(formatDate(input, "dd/MM/yyyy")).toBe(expected);
  });

  it.each([[null], [undefined], [""], ["bukan tanggal"], [new Date(Number.NaN)]])("%s → -", (value) => {
    expect(formatDate(value)).toBe("-");
  });

  it("logs and gives - when the pattern cannot be used", () => {
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(formatDate("2025-03-07", "YYYY")).toBe("-");
    expect(spy).toHaveBeenCalledWith("Error formatting date:", "2025-03-07", expect.anything());
    spy.mockRestore();
  });
});

describe("parseDateText", () => {
  const ymd = (d: Date | null) => (d ? [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours()] : null);
  it.each([
    ["2025-3-7", [2025, 3, 7, 12]],
    ["2025-03-07T08:00:00Z", [2025, 3, 7, 12]],
    ["07/03/2025", [2025, 3, 7, 12]],
    ["  07/03/2025  ", [2025, 3, 7, 12]],
    ["2025/03/07", [2025, 3, 7, 12]],
    ["07-03-25", [2025, 3, 7, 12]],
    ["07-03-75", [1975, 3, 7, 12]],
    ["07/03/00", [2000, 3, 7, 12]],
    ["31/02/2025", [2025, 3, 3, 12]],
    ["07/03", null],
    ["", null],
    ["   ", null],
    ["a/b/c", null],
  ])("%j", (text, expected) => {
    expect(ymd(parseDateText(text))).toEqual(expected);
  });
});

describe("formatDecimal4", () => {
  it.each([
    [12.5, "12.5"],
    [100, "100"],
    [0.00004, "0"],
    [0, "0"],
    [1.23456, "1.2346"],
    [1200, "1200"],
    [1234567.1, "1234567.1"],
    ["2.50", "2.5"],
    ["abc", "-"],
    [null, "-"],
    [undefined, "-"],
    [Number.NaN, "-"],
  ])("%s → %s", (value, text) => {
    expect(formatDecimal4(value)).toBe(text);
  });
});

describe("formatNumber and formatInteger", () => {
  it.each([
    [1234.5678, "1.234,568"],
    [1000000, "1.000.000"],
    [0.0005, "0,001"],
    [-1234.5, "-1.234,5"],
    [Number.NaN, "-"],
    [Number.NEGATIVE_INFINITY, "-"],
  ])("formatNumber(%s) → %s", (value, text) => {
    expect(formatNumber(value)).toBe(text);
  });

  it.each([
    [1234.5, "1.235"],
    [2.5, "3"],
    [-2.5, "-2"],
    [-0.4, "0"],
    [0, "0"],
    [1234567, "1.234.567"],
    [null, "-"],
    [undefined, "-"],
    [Number.NaN, "-"],
  ])("formatInteger(%s) → %s", (value, text) => {
    expect(formatInteger(value)).toBe(text);
  });
});

describe("terbilang", () => {
  it.each([
    [0, "Nol Rupiah"],
    [0.75, "Nol Rupiah"],
    [1, "Satu Rupiah"],
    [11, "Sebelas Rupiah"],
    [19, "Sembilan Belas Rupiah"],
    [20, "Dua Puluh Rupiah"],
    [99, "Sembilan Puluh Sembilan Rupiah"],
    [100, "Seratus Rupiah"],
    [110, "Seratus Sepuluh Rupiah"],
    [999, "Sembilan Ratus Sembilan Puluh Sembilan Rupiah"],
    [1000, "Seribu Rupiah"],
    [1500.75, "Seribu Lima Ratus Rupiah"],
    [2025, "Dua Ribu Dua Puluh Lima Rupiah"],
    [11000, "Sebelas Ribu Rupiah"],
    [100000, "Seratus Ribu Rupiah"],
    [1000000, "Satu Juta Rupiah"],
    [1500000, "Satu Juta Lima Ratus Ribu Rupiah"],
    [21001001, "Dua Puluh Satu Juta Seribu Satu Rupiah"],
    [1000000000, "Satu Milyar Rupiah"],
    [2500000000, "Dua Milyar Lima Ratus Juta Rupiah"],
    [1000000000000, "Satu Triliun Rupiah"],
    [3000000000005, "Tiga Triliun Lima Rupiah"],
    [-5, "Minus Lima Rupiah"],
  ])("%s", (amount, words) => {
    expect(terbilang(amount)).toBe(words);
  });
});
