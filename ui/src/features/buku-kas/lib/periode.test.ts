import { describe, expect, it } from "vitest";
import { agingSnapshot, dueBadge, isBalanced, periodLabel, periodOptions, signedRupiah, toneOf } from "./periode";

const NOW = new Date(2026, 11, 17, 9, 30); // 17 Desember 2026, local

describe("periodOptions", () => {
  it("holds 16 computed months, newest first", () => {
    const list = periodOptions([], NOW);
    expect(list).toHaveLength(16);
    expect(list[0]).toBe("2027-03-01");
    expect(list.at(-1)).toBe("2025-12-01");
    expect(list).toContain("2026-12-01");
    expect([...list].sort().reverse()).toEqual(list);
  });

  it("adds the server's periods once and ignores what is not a period", () => {
    const list = periodOptions(["2024-05-01", "2026-11-01", "2026-12-01", "2024-05-01", "2024-13-01", "kemarin", 7], NOW);
    expect(list).toHaveLength(17);
    expect(list.at(-1)).toBe("2024-05-01");
    expect(new Set(list).size).toBe(list.length);
  });

  it("names each month in Indonesian", () => {
    expect(periodLabel("2026-12-01")).toBe("Desember 2026");
    expect(periodLabel("2027-02-01")).toBe("Februari 2027");
  });
});

describe("agingSnapshot", () => {
  it.each([
    ["2026-11-01", "2026-11-30"],
    ["2026-02-01", "2026-02-28"],
    ["2024-02-01", "2024-02-29"],
    ["2026-12-01", "2026-12-17"],
    ["2027-01-01", "2026-12-17"],
  ])("period %s → %s", (period, day) => {
    expect(agingSnapshot(period, NOW)).toBe(day);
  });
});

describe("dueBadge", () => {
  it.each([
    [null, "—", "none"],
    ["2026-12-17", "Hari ini", "today"],
    ["2026-12-14", "Lewat 3h", "overdue"],
    ["2026-12-18", "H-1", "soon"],
    ["2026-12-24", "H-7", "soon"],
    ["2026-12-25", "H-8", "later"],
    ["2026-12-17T23:59:00", "Hari ini", "today"],
  ])("due %s → %s (%s)", (due, text, tone) => {
    expect(dueBadge(due, NOW)).toEqual({ text, tone });
  });
});

describe("amounts", () => {
  it.each([
    [0.6, true],
    [-0.99, true],
    [0, true],
    [1, false],
    [-1, false],
  ])("a difference of %d balances: %s", (selisih, balanced) => {
    expect(isBalanced(selisih)).toBe(balanced);
  });

  it.each([
    [1500000, "Rp 1.500.000"],
    [-1000000, "−Rp 1.000.000"],
    [2.5, "Rp 3"],
    [-2.5, "−Rp 3"],
    [-0.4, "Rp 0"],
    [Number.NaN, "Rp 0"],
  ])("%d reads %s", (n, text) => {
    expect(signedRupiah(n).replace(/\u00a0/g, " ")).toBe(text);
  });

  it("colours an emphasised line by its sign", () => {
    expect(toneOf(-1)).toBe("text-red-600");
    expect(toneOf(0)).toBe("text-emerald-600");
  });
});
