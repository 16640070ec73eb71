import { describe, expect, it } from "vitest";
import { completeDayText, parseDayText, parseMonthText, parseTimeText, showDayText, showMonthText, typeDayText, typeMonthText, typeTimeText } from "./typed-date";

const DEC_2026 = new Date(2026, 11, 17);

describe("a typed date", () => {
  it.each<[string, string | null]>([
    ["5", "2026-12-05"],
    ["05/11", "2026-11-05"],
    ["5-11", "2026-11-05"],
    ["4/2/26", "2026-02-04"],
    ["04/02/2027", "2027-02-04"],
    ["2026-12-31", "2026-12-31"],
    ["29/02/2028", "2028-02-29"],
    ["31/02", null],
    ["29/02/2027", null],
    ["0", null],
    ["12/13", null],
    ["1/1/1999", null],
    ["1/1/2101", null],
    ["abc", null],
    ["", null],
  ])("%j reads as %j", (typed, want) => {
    expect(parseDayText(typed, DEC_2026)).toBe(want);
  });

  it("typing adds the slashes and keeps digits only; Tab completes month and year", () => {
    expect(typeDayText("0", "05")).toBe("05/");
    expect(typeDayText("05/1", "05/11")).toBe("05/11/");
    expect(typeDayText("05/", "05")).toBe("05");
    expect(typeDayText("", "12a/x3")).toBe("12/3");
    expect(typeDayText("", "01/02/2026999")).toBe("01/02/2026");
    // Typed key by key with the slashes the placeholder asks for: each "/" falls on the one put in.
    const typedWithSlashes = [..."17/12/2026"].reduce((cell, key) => typeDayText(cell, cell + key), "");
    expect(typedWithSlashes).toBe("17/12/2026");
    expect(typeDayText("", "/5")).toBe("5");
    expect(typeDayText("", "17/12/2026/")).toBe("17/12/2026");
    expect(completeDayText("5", DEC_2026)).toBe("05/12/");
    expect(completeDayText("5/3", DEC_2026)).toBe("05/03/2026");
  });
});

describe("a typed month and time", () => {
  it.each<[string, string | null]>([
    ["12/2026", "2026-12"],
    ["1/2026", "2026-01"],
    ["2026-03", "2026-03"],
    ["13/2026", null],
    ["00/2026", null],
    ["12/1999", null],
    ["12/26", null],
    ["", null],
  ])("month %j reads as %j", (typed, want) => {
    expect(parseMonthText(typed)).toBe(want);
  });

  it.each<[string, string | null]>([
    ["13:45", "13:45"],
    ["1345", "13:45"],
    ["7:05", "07:05"],
    ["745", "07:45"],
    ["7", "07:00"],
    ["00:00", "00:00"],
    ["24:00", null],
    ["12:60", null],
    ["1:2", null],
    ["10:00 AM", null],
    ["", null],
  ])("time %j reads as %j", (typed, want) => {
    expect(parseTimeText(typed)).toBe(want);
  });

  it("typing puts in the separator after a full month or hour, and keeps a typed one single", () => {
    expect([..."12/2026"].reduce((t, key) => typeMonthText(t, t + key), "")).toBe("12/2026");
    expect(typeMonthText("1", "12")).toBe("12/");
    expect(typeMonthText("", "12/20261")).toBe("12/2026");
    expect([..."13:45"].reduce((t, key) => typeTimeText(t, t + key), "")).toBe("13:45");
    expect(typeTimeText("1", "13")).toBe("13:");
    expect(typeTimeText("", "1a3:4x5:9")).toBe("13:45");
  });

  it("a stored day, month and moment show in the typed form", () => {
    expect(showDayText("2026-12-17")).toBe("17/12/2026");
    expect(showDayText("2026-12-17T13:45")).toBe("17/12/2026");
    expect(showDayText("")).toBe("");
    expect(showMonthText("2026-12")).toBe("12/2026");
    expect(showMonthText("x")).toBe("");
  });
});
