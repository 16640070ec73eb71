import { describe, expect, it } from "vitest";
import { activePreset, reportPeriodPresets } from "./presets";
import { pageOf, percentText, statusBreakdown } from "./reflas-nota";
import { reportStatus } from "./status";

describe("reportPeriodPresets", () => {
  const range = (now: Date) => Object.fromEntries(reportPeriodPresets(now).map((p) => [p.id, [p.from, p.to]]));
  it.each([
    // Sunday: the week is the Monday six days before up to that Sunday.
    [new Date(2025, 2, 9, 12), { today: ["2025-03-09", "2025-03-09"], last7: ["2025-03-03", "2025-03-09"], last30: ["2025-02-08", "2025-03-09"], week: ["2025-03-03", "2025-03-09"], month: ["2025-03-01", "2025-03-31"], quarter: ["2025-01-01", "2025-03-31"] }],
    [new Date(2025, 10, 3, 0, 5), { week: ["2025-11-03", "2025-11-09"], month: ["2025-11-01", "2025-11-30"], quarter: ["2025-10-01", "2025-12-31"] }],
  ])("%s", (now, expected) => {
    expect(range(now)).toMatchObject(expected);
  });
  it("the active preset is the first whose range matches", () => {
    const presets = reportPeriodPresets(new Date(2025, 2, 3, 12)); // a Monday: today ≠ week
    expect(activePreset(presets, "2025-03-03", "2025-03-03")).toBe("today");
    expect(activePreset(presets, "2025-03-03", "2025-03-09")).toBe("week");
    expect(activePreset(presets, "2025-03-02", "2025-03-09")).toBeNull();
  });
});

describe("percentText", () => {
  it.each([
    [250, 1000, "25% dari nota"],
    [1, 3, "33% dari nota"],
    [5, 0, "—"],
    [5, -10, "—"],
    [5, "1000", "—"],
  ])("%s of %s", (part, total, expected) => {
    expect(percentText(part, total, "% dari nota")).toBe(expected);
  });
});

describe("statusBreakdown", () => {
  it("groups in first-row order, an empty status as lain, non-numbers as 0", () => {
    const rows = [
      { status: "lunas", nilai: 10 },
      { status: "", nilai: 1 },
      { status: "draft", nilai: "7" },
      { status: "lunas", nilai: 5 },
      { status: null, nilai: 2 },
    ];
    expect(statusBreakdown(rows, ["nilai"])).toEqual([
      { status: "lunas", count: 2, sums: [15] },
      { status: "lain", count: 2, sums: [3] },
      { status: "draft", count: 1, sums: [0] },
    ]);
  });
});

describe("pageOf and the status labels", () => {
  it("nothing found counts 0–0 of 0 on page 1 of 1", () => {
    expect(pageOf([], 3)).toMatchObject({ page: 1, pages: 1, from: 0, to: 0, total: 0 });
    expect(pageOf(Array.from({ length: 31 }, (_, i) => i), 3)).toMatchObject({ page: 3, pages: 3, from: 31, to: 31, rows: [30] });
  });
  it("an unknown status shows itself, outlined", () => {
    expect(reportStatus("ditolak")).toEqual({ value: "ditolak", label: "Ditolak", variant: "destructive" });
    expect(reportStatus("aneh")).toEqual({ label: "aneh", variant: "outline" });
  });
});
