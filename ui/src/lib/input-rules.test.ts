import { describe, expect, it } from "vitest";
import { fromCalendarDay, toCalendarDay } from "./calendar-day";
import { digitsOnly, isWholeNumberKey, isWholeNumberText, upperCase, wholeNumberOf } from "./input-rules";

describe("typing rules", () => {
  it.each([
    ["0812-3456 7890", "081234567890"],
    ["abc", ""],
    ["12.5", "125"],
    ["٣٤", ""],
  ])("digits only: %j → %j", (typed, kept) => expect(digitsOnly(typed)).toBe(kept));

  it("names are upper-cased as typed", () => expect(upperCase("bri cabang siak")).toBe("BRI CABANG SIAK"));

  it.each([
    ["7", true],
    ["a", false],
    [".", false],
    ["-", false],
    ["e", false],
    ["Backspace", true],
    ["Tab", true],
    ["ArrowLeft", true],
  ])("key %j reaches a price field: %s", (key, ok) => expect(isWholeNumberKey({ key })).toBe(ok));

  it.each([
    ["", true, undefined],
    ["3500", true, 3500],
    ["35.5", false, undefined],
    ["3e3", false, undefined],
    [" 1", false, undefined],
  ])("price text %j: accepted %s, value %s", (text, ok, value) => {
    expect(isWholeNumberText(text)).toBe(ok);
    expect(wholeNumberOf(text)).toBe(value);
  });
});

describe("calendar days", () => {
  it.each([
    ["2025-01-10", 2025, 0, 10],
    ["2025-01-10T00:00:00.000Z", 2025, 0, 10],
    ["2025-12-31T23:30:00+07:00", 2025, 11, 31],
  ])("%j is that local day", (text, y, m, d) => {
    const date = fromCalendarDay(text);
    expect([date?.getFullYear(), date?.getMonth(), date?.getDate()]).toEqual([y, m, d]);
    expect(toCalendarDay(date as Date)).toBe(text.slice(0, 10));
  });

  it.each([[""], ["10/01/2025"], ["2025-02-30"], [null], [42]])("%j is no day", (text) => expect(fromCalendarDay(text)).toBeUndefined());
});
