import { describe, expect, it } from "vitest";
import { isTotalLabel, parseDayFirst, readDate, readNetto } from "./ba-readers";

const day = (d: Date | null) => (d ? [d.getFullYear(), d.getMonth() + 1, d.getDate()] : null);
const TODAY = new Date(2031, 6, 9, 12);
const today = () => TODAY;

describe("readNetto", () => {
  it.each([
    ["12.340", 12340],
    ["12,340", 12340],
    [" 1.234.567 ", 1234567],
    [123.6, 124],
    [123.4, 123],
    [-5, 0],
    ["-5", 0],
    ["abc", 0],
    ["", 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])("%j gives %d", (cell, kg) => expect(readNetto(cell)).toBe(kg));
});

describe("parseDayFirst", () => {
  it.each([
    ["04/02/2026", [2026, 2, 4]],
    ["2026-2-4", [2026, 2, 4]],
    ["2026-02-04 10:30", [2026, 2, 4]],
    ["4-2-26", [2026, 2, 4]],
    ["4-2-75", [1975, 2, 4]],
    ["2026/2/4", [2026, 2, 4]],
    ["31/12/49", [2049, 12, 31]],
    ["1/1/50", [1950, 1, 1]],
    ["31/02/2026", null],
    ["2026-02-30", null],
    ["0/1/2026", null],
    ["4/13/2026", null],
    ["4/2", null],
    ["a/b/c", null],
    ["", null],
  ])("%s gives %j", (text, want) => expect(day(parseDayFirst(text))).toEqual(want));

  it("answers noon local time, so no time zone moves the day", () => {
    expect(parseDayFirst("04/02/2026")?.getHours()).toBe(12);
  });
});

describe("readDate", () => {
  it.each([
    [45692, [2025, 2, 4]],
    [45692.75, [2025, 2, 4]],
    ["04/02/2026", [2026, 2, 4]],
    ["2026-2-4", [2026, 2, 4]],
    ["4-2-26", [2026, 2, 4]],
    ["4-2-75", [1975, 2, 4]],
    [new Date(2024, 11, 25, 12), [2024, 12, 25]],
    ["February 4, 2026", [2026, 2, 4]],
    ["", [2031, 7, 9]],
    ["   ", [2031, 7, 9]],
    [null, [2031, 7, 9]],
    ["bukan tanggal", [2031, 7, 9]],
    ["31/02/2026", [2031, 7, 9]],
  ])("%j gives %j", (cell, want) => expect(day(readDate(cell, today))).toEqual(want));
});

describe("isTotalLabel", () => {
  it.each([
    ["TOTAL", true],
    ["Grand Total", true],
    ["Sub-Total", true],
    ["sub_total", true],
    ["Jumlah", true],
    ["J.U.M.L.A.H", true],
    ["TOT AL", true],
    ["R-000123", false],
    ["", false],
    [12, false],
    [null, false],
  ])("%j is %s", (cell, want) => expect(isTotalLabel(cell)).toBe(want));
});
