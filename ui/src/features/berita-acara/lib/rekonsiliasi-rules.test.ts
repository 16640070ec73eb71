import { describe, expect, it } from "vitest";
import {
  defaultMergeTarget,
  emptyQuickFilters,
  filterTableRows,
  groupItems,
  guidedSteps,
  headerButtons,
  isTopMatch,
  mergeSources,
  quickNetto,
  rankCandidates,
  statusMapFromBa,
  tableCounts,
  windowLabel,
  type BaItem,
  type MergeCandidate,
  type StatusMap,
} from "./rekonsiliasi-rules";

const items = (statuses: (string | null)[]): BaItem[] => statuses.map((s, i) => ({ id: `i${i}`, noReflas: `R-${i}`, statusMatch: s ?? "pending" }));
const mapOf = (statuses: (string | null)[]): StatusMap => Object.fromEntries(statuses.flatMap((s, i) => (s === null ? [] : [[`i${i}`, { status: s }]])));

describe("status map from the loaded BA", () => {
  it("takes the server's map as it is, else derives entries from the items", () => {
    expect(statusMapFromBa({ baItemsStatus: { a: { status: "matched" } }, items: [] }, { old: {} })).toEqual({ a: { status: "matched" } });
    const derived = statusMapFromBa(
      { items: [{ id: "a", noReflas: "R-1", statusMatch: "pending" }, { id: "b", noReflas: "R-2", statusMatch: "aneh", tanggalTimbang: "2025-01-02" }, { statusMatch: "matched" }] },
      { keep: { status: "matched" } },
    );
    expect(Object.keys(derived ?? {}).sort()).toEqual(["R-2", "b", "keep"]);
    expect(derived?.b).toMatchObject({ status: null, reflasTanggal: "2025-01-02", reflasNoReflasPrevious: null });
    expect(statusMapFromBa({ id: "x" }, {})).toBeNull();
  });
});

describe("guided steps", () => {
  const cases: [string, boolean, (string | null)[], number, string[]][] = [
    ["not reconciled: start and conclusion only, even with missing rows", false, ["similar"], 2, ["mulai", "kesimpulan"]],
    ["all matched, nothing missing", true, ["matched", "matched"], 0, ["mulai", "kesimpulan"]],
    ["mismatch and not_match are listed under Tidak Ditemukan", true, ["mismatch", "not_match", "similar"], 1, ["mulai", "similar", "not_found", "kesimpulan", "salah_bayar"]],
  ];
  it.each(cases)("%s", (_name, reconciled, statuses, missing, keys) => {
    const groups = groupItems(items(statuses), mapOf(statuses));
    expect(guidedSteps(reconciled, groups, missing).map((s) => s.key)).toEqual(keys);
  });
  it("counts the not-found step", () => {
    const s = ["mismatch", "not_match", null];
    expect(guidedSteps(true, groupItems(items(s), mapOf(s)), 0).find((x) => x.key === "not_found")?.count).toBe(3);
  });
});

describe("table view", () => {
  const statuses = ["matched", "mismatch", "not_found", null, "checking", "not_match", "similar"];
  const list = items(statuses);
  const map = mapOf(statuses);
  it("counts mismatch, checking and no entry as Not Found", () => {
    expect(tableCounts(list, map)).toEqual({ matched: 1, not_right: 0, not_found: 4, wrong_date: 0, similar: 1, not_match: 1 });
  });
  const filters: [string, string, string, string[]][] = [
    ["all", "all", "", ["i0", "i1", "i2", "i3", "i4", "i5", "i6"]],
    ["not_found omits mismatch and checking", "not_found", "", ["i2", "i3"]],
    ["matched", "matched", "", ["i0"]],
    ["search inside the number, any case", "all", " r-6 ", ["i6"]],
  ];
  it.each(filters)("filter %s", (_n, filter, search, ids) => {
    expect(filterTableRows(list, map, filter as never, search).map((i) => i.id)).toEqual(ids);
  });
  it("search ab finds XAB-1 and ab2 but not A-B", () => {
    const rows: BaItem[] = [{ id: "1", noReflas: "XAB-1" }, { id: "2", noReflas: "ab2" }, { id: "3", noReflas: "A-B" }];
    expect(filterTableRows(rows, {}, "all", "ab").map((r) => r.id)).toEqual(["1", "2"]);
  });
});

describe("manual-link ranking", () => {
  it("scores number and netto, and all five fields", () => {
    const one = rankCandidates([{ id: "r", noReflas: "R-1", netto: 1500.4 }], { noReflas: "R-1", nettoBA: 1500 }, emptyQuickFilters());
    expect(one[0]).toMatchObject({ score: 8, matchedFields: ["no_reflas", "netto"] });
    const all = rankCandidates(
      [{ id: "x", noReflas: "ABC-001", netto: 1000, tanggalReflas: "2025-01-05T00:00:00Z", noPolisi: " bm 1 ab ", supir: "joko" }, { id: "y", noReflas: "Z", netto: 1 }],
      { noReflas: "ABC-001", nettoBA: 1000.2, tanggalTimbang: "2025-01-05", noPolisi: "BM 1 AB", supir: " Joko " },
      emptyQuickFilters(),
    );
    expect(all[0]).toMatchObject({ id: "x", score: 13 });
    expect(all.map((c) => isTopMatch(c, all))).toEqual([true, false]);
  });
  it("orders ties by date, then number", () => {
    const ranked = rankCandidates(
      [
        { id: "c", noReflas: "R-3", tanggalReflas: "2025-01-02", netto: 10 },
        { id: "b", noReflas: "R-2", tanggalReflas: "2025-01-01", netto: 10 },
        { id: "a", noReflas: "R-1", tanggalReflas: "2025-01-02", netto: 10 },
      ],
      { nettoBA: 10 },
      emptyQuickFilters(),
    );
    expect(ranked.map((c) => c.id)).toEqual(["b", "a", "c"]);
  });
  it("reads a quick netto with group marks and ignores one without a number", () => {
    expect(quickNetto("1.500")).toBe(1500);
    expect(quickNetto("1,500")).toBe(1500);
    expect(quickNetto("abc")).toBeNull();
    const rows = [{ id: "a", netto: 1500.2 }, { id: "b", netto: 1600 }];
    expect(rankCandidates(rows, {}, { ...emptyQuickFilters(), netto: "1.500" }).map((c) => c.id)).toEqual(["a"]);
    expect(rankCandidates(rows, {}, { ...emptyQuickFilters(), netto: "abc" })).toHaveLength(2);
  });
});

describe("merge target", () => {
  const c = (id: string, matchedItems: number, totalItems: number, hasInvoice = false): MergeCandidate => ({ id, matchedItems, totalItems, hasInvoice });
  const cases: [string, MergeCandidate[], string, string[]][] = [
    ["0/10 against 8/10: the twin", [c("this", 0, 10), c("twin", 8, 10)], "twin", ["this"]],
    ["all invoiced: this BA, no source", [c("this", 3, 10, true), c("twin", 8, 10, true)], "this", []],
    ["one of three invoiced, one with 5 matched", [c("this", 0, 4), c("t1", 9, 9, true), c("t2", 5, 6)], "t2", ["this"]],
    ["a tie: this BA before a twin", [c("this", 2, 5), c("twin", 2, 5)], "this", ["twin"]],
  ];
  it.each(cases)("%s", (_n, cands, target, sources) => {
    const t = defaultMergeTarget(cands);
    expect(t).toBe(target);
    expect(mergeSources(cands, t).map((s) => s.id)).toEqual(sources);
  });
});

describe("header buttons by state", () => {
  const cases: [string, "wizard" | "tabel", boolean, boolean, string[]][] = [
    ["guided, belum", "wizard", false, false, ["rates", "duplicates", "delete"]],
    ["table, belum", "tabel", false, false, ["run", "rates", "duplicates", "delete"]],
    ["table, reconciled", "tabel", true, false, ["rerun", "rates", "duplicates", "cancel"]],
    ["reconciled with invoice", "wizard", true, true, ["rates", "duplicates", "invoice", "faktur"]],
  ];
  it.each(cases)("%s", (_n, view, reconciled, invoice, buttons) => {
    expect(headerButtons(view, reconciled, invoice)).toEqual(buttons);
  });
  it("makes a window label of any id", () => {
    expect(windowLabel("invoice-preview-", "a/b c_d-1")).toBe("invoice-preview-a_b_c_d-1");
  });
});
