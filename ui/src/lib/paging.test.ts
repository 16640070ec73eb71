import { describe, expect, it } from "vitest";
import { estimatePageMeta, listFilters } from "./paging";

describe("estimatePageMeta", () => {
  it.each([
    // page, limit, rows → page, limit, total, totalPages
    [1, 10, 10, 1, 10, 11, 2],
    [1, 10, 3, 1, 10, 3, 1],
    [1, 10, 0, 1, 10, 0, 0],
    [2, 10, 0, 2, 10, 10, 1],
    [2, 10, 10, 2, 10, 21, 3],
    [3, 10, 4, 3, 10, 24, 3],
    [undefined, undefined, 10, 1, 10, 11, 2],
    [1, 100, 100, 1, 100, 101, 2],
    [0, 0, 5, 1, 10, 5, 1],
  ])("page %s limit %s with %s rows", (page, limit, rows, p, l, total, totalPages) => {
    expect(estimatePageMeta(page, limit, rows)).toEqual({ page: p, limit: l, total, totalPages });
  });

  it("a full first page followed by an empty second reads page 2 of 1 with 10 rows", () => {
    const m = estimatePageMeta(2, 10, 0);
    expect([m.page, m.totalPages, m.total]).toEqual([2, 1, 10]);
  });
});

describe("listFilters", () => {
  it.each([
    [{}, null],
    [{ search: "", page: 0, isActive: undefined }, null],
    [{ search: "budi", page: 2, limit: 10 }, { search: "budi", page: 2, limit: 10 }],
    [{ isActive: false, hasKredit: true }, { isActive: false, hasKredit: true }],
    [{ page: Number.NaN, search: null }, null],
  ])("%j → %j", (given, expected) => {
    expect(listFilters(given)).toEqual(expected);
  });
});
