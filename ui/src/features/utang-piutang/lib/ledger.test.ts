// Western Indonesia, where the server's midnight is 07:00 local: the days-left rule must count
// the user's calendar days, not the hours to a UTC midnight.
process.env.TZ = "Asia/Jakarta";

import { describe, expect, it } from "vitest";
import type { UtangPiutang } from "../api/utang-piutang-service";
import { cappedNominal, daysLeft, daysLeftText, dueLook, listParamsOf, outstanding, DEFAULT_FILTERS, sisaSetelahBayar } from "./ledger";
import { formatCurrency } from "@/lib/format";

// The kit writes a no-break space after "Rp".
const rupiah = (v: number) => formatCurrency(v).replace(/\u00a0/g, " ");

const at = (y: number, m: number, d: number, h: number, min = 0) => new Date(y, m - 1, d, h, min);

describe("days left to a due day", () => {
  it("runs in UTC+7", () => expect(at(2026, 12, 16, 3).getTimezoneOffset()).toBe(-420));

  it.each([
    ["due today, just after local midnight (UTC still yesterday)", "2026-12-16", at(2026, 12, 16, 0, 30), 0, "(0h)", "soon"],
    ["due today, late evening", "2026-12-16", at(2026, 12, 16, 23, 59), 0, "(0h)", "soon"],
    ["due tomorrow", "2026-12-17", at(2026, 12, 16, 6, 59), 1, "(1h)", "soon"],
    ["due yesterday is overdue", "2026-12-15", at(2026, 12, 16, 8), -1, "(-1h)", "overdue"],
    ["due two days ago", "2026-12-14", at(2026, 12, 16, 0, 1), -2, "(-2h)", "overdue"],
    ["a week ahead is still soon", "2026-12-23", at(2026, 12, 16, 12), 7, "(7h)", "soon"],
    ["eight days ahead is later", "2026-12-24", at(2026, 12, 16, 12), 8, "(8h)", "later"],
    ["across a year end", "2027-01-01", at(2026, 12, 31, 23), 1, "(1h)", "soon"],
    ["a stamp counts by its day", "2026-12-18T00:00:00Z", at(2026, 12, 16, 12), 2, "(2h)", "soon"],
  ])("%s", (_name, due, now, days, text, look) => {
    expect(daysLeft(due, now)).toBe(days);
    expect(daysLeftText(days).trim()).toBe(text);
    expect(dueLook(days)).toBe(look);
  });

  it.each([[null], [undefined], [""], ["tomorrow"], ["2026-02-30"]])("no readable due day (%s) has no days", (due) => {
    expect(daysLeft(due, at(2026, 12, 16, 12))).toBeNull();
  });
});

const entry = (jenis: string, status: string, nominalSisa: number): UtangPiutang =>
  ({ id: `${jenis}-${status}-${nominalSisa}`, jenis, status, nominalSisa, nominalAwal: nominalSisa }) as UtangPiutang;

describe("the summary cards", () => {
  const rows = [entry("utang", "aktif", 1_500_000), entry("utang", "aktif", 250_000.4), entry("utang", "lunas", 0), entry("piutang", "aktif", 300_000)];

  it.each([
    ["open debts", rows, "utang", 2, 1_750_000.4, "Rp 1.750.000"],
    ["open receivables", rows, "piutang", 1, 300_000, "Rp 300.000"],
    ["a list of paid-off entries shows nothing open", [entry("utang", "lunas", 0), entry("piutang", "lunas", 0)], "utang", 0, 0, "Rp 0"],
  ] as const)("%s", (_name, list, jenis, count, total, shown) => {
    const o = outstanding(list, jenis);
    expect(o).toEqual({ count, total });
    expect(rupiah(o.total)).toBe(shown);
  });
});

describe("an instalment", () => {
  it.each([
    ["typed below the remainder", "250.000", 1_000_000, 250_000, "Rp 750.000"],
    ["typed above the remainder is cut to it", "5000000", 1_000_000, 1_000_000, "Rp 0"],
    ["letters only are nothing", "abc", 1_000_000, 0, "Rp 1.000.000"],
    ["a paid-off entry takes nothing", "10", 0, 0, "Rp 0"],
  ])("%s", (_name, typed, sisa, nominal, after) => {
    expect(cappedNominal(typed, sisa)).toBe(nominal);
    expect(rupiah(sisaSetelahBayar(sisa, nominal))).toBe(after);
  });
});

describe("the list parameters", () => {
  it.each([
    ["the default view asks for active entries only", DEFAULT_FILTERS, { status: "aktif", limit: 100 }],
    ["a search of spaces is not sent", { ...DEFAULT_FILTERS, search: "   " }, { status: "aktif", limit: 100 }],
    [
      "every filter, search trimmed",
      { jenis: "piutang", status: "lunas", pihakType: "mill", search: " pak ahmad " },
      { jenis: "piutang", status: "lunas", pihakType: "mill", search: "pak ahmad", limit: 100 },
    ],
    ["all kinds and statuses", { ...DEFAULT_FILTERS, status: "semua" }, { limit: 100 }],
  ] as const)("%s", (_name, filters, params) => {
    expect(Object.entries(listParamsOf(filters))).toEqual(Object.entries(params));
  });
});
