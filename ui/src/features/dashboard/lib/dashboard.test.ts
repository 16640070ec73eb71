import { describe, expect, it } from "vitest";
import { activityRange, cashBarPercent, countAndSum, greeting, greetingName } from "./dashboard";

describe("greeting", () => {
  it.each([
    [10, 59, "Selamat pagi"],
    [11, 0, "Selamat siang"],
    [14, 59, "Selamat siang"],
    [15, 0, "Selamat sore"],
    [18, 59, "Selamat sore"],
    [19, 0, "Selamat malam"],
  ])("%d:%d", (h, m, text) => {
    expect(greeting(new Date(2025, 2, 3, h, m))).toBe(text);
  });
  it.each([
    [{ nama: "Pemilik Usaha", username: "owner" }, "Pemilik Usaha"],
    [{ nama: "", username: "owner" }, "owner"],
    [{}, "Owner"],
    [null, "Owner"],
  ])("the name of %j", (user, name) => {
    expect(greetingName(user)).toBe(name);
  });
});

describe("cashBarPercent", () => {
  it.each([
    [900_000, 1_000_000, 90],
    [100_000, 1_000_000, 10],
    [1000, 1_000_000, 2],
    [-50_000, 1_000_000, 2],
    [5000, 0, 0],
    ["900000", 1_000_000, 2],
  ])("%s of %s", (saldo, total, pct) => {
    expect(cashBarPercent(saldo, total)).toBe(pct);
  });
});

describe("activityRange", () => {
  it("a Sunday's week starts on the Monday six days earlier", () => {
    expect(activityRange("week", new Date(2025, 2, 9, 20))).toEqual({ from: "2025-03-03", to: "2025-03-09" });
  });
  it("the month and today are local days", () => {
    expect(activityRange("month", new Date(2024, 1, 10))).toEqual({ from: "2024-02-01", to: "2024-02-29" });
    expect(activityRange("today", new Date(2025, 0, 1, 0, 1))).toEqual({ from: "2025-01-01", to: "2025-01-01" });
  });
});

describe("countAndSum", () => {
  it("counts every entry and adds only numbers", () => {
    expect(countAndSum([{ nominal: 1000 }, { nominal: "2000" }, {}, { nominal: 0 }], "nominal")).toEqual({ count: 4, nominal: 1000 });
    expect(countAndSum(undefined, "nominal")).toEqual({ count: 0, nominal: 0 });
  });
});
