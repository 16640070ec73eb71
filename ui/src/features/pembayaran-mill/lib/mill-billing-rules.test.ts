import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useMillPaymentFilter, yearRange } from "../hooks/use-mill-payment-filter";
import { billingPdfFileName } from "./billing-pdf";
import { formatPeriodLabel, impliedPrice } from "./figures";
import {
  canSaveTick,
  checklistYears,
  chosenTotal,
  eligibleDeliveries,
  isOverrun,
  isPdfPath,
  sisaUntukCeklis,
  tickVerdict,
} from "./checklist-rules";
import {
  acceptPercent,
  tagihanDates,
  tagihanYearOptions,
  unreconciledCount,
  type TagihanItem,
  type TagihanRincian,
} from "./tagihan-mill-rules";

const item = (id: string, over: Partial<TagihanItem> = {}): TagihanItem => ({
  id,
  noReflas: `R-${id}`,
  tanggal: "2025-03-02",
  netto: 1000,
  dpp: 2_000_000,
  ppn: 220_000,
  pph: 5_000,
  totalTagihan: 2_215_000,
  dariBa: false,
  paidByMill: false,
  ...over,
});
const rincian = (...mills: TagihanItem[][]): TagihanRincian => ({
  rincianPerMill: mills.map((items, i) => ({
    millId: `M${i}`,
    millKode: `PKS-${i}`,
    millNama: `Mill ${i}`,
    items,
    subTotalDpp: 0,
    subTotalPpn: 0,
    subTotalPph: 0,
    subTotalTagihan: 0,
  })),
});

describe("the mill bill's inputs", () => {
  it.each([
    ["12", 11, 12],
    ["0", 11, 0],
    ["100", 11, 100],
    ["150", 11, 11],
    ["-1", 11, 11],
    ["abc", 11, 11],
    ["1a", 0.25, 0.25],
    ["", 0.25, 0.25],
    ["0.5", 0.25, 0.5],
  ])("typing %s over %s keeps %s", (typed, previous, kept) => expect(acceptPercent(typed, previous)).toBe(kept));

  it("offers all years, this year and the two before; a year sends its first and last day", () => {
    expect(tagihanYearOptions(new Date(2026, 5, 1))).toEqual([null, 2026, 2025, 2024]);
    expect(tagihanDates(null)).toEqual({});
    expect(tagihanDates(2025)).toEqual({ tanggalFrom: "2025-01-01", tanggalTo: "2025-12-31" });
  });

  it("shows 0 as the contract price of a delivery without netto", () => {
    expect(impliedPrice(2_000_500, 1000)).toBe(2001);
    expect(impliedPrice(100, 0)).toBe(0);
  });

  it('raises "Perhatian" only for a delivery neither in a BA nor paid by the mill', () => {
    expect(unreconciledCount(rincian([item("1"), item("2", { dariBa: true })], [item("3", { paidByMill: true })]))).toBe(1);
    expect(unreconciledCount(rincian([item("2", { dariBa: true })], [item("3", { paidByMill: true })]))).toBe(0);
    expect(unreconciledCount(null)).toBe(0);
  });

  it("names the PDF with one hyphen for a run of blanks", () => {
    expect(billingPdfFileName("PT  Sawit Makmur", new Date(2025, 0, 9))).toBe(
      "Update-Tagihan-Pembayaran-TBS-PT-Sawit-Makmur-20250109.pdf",
    );
  });
});

describe("the checklist's tick", () => {
  const r = rincian(
    [item("a"), item("b", { dariBa: true }), item("c", { totalTagihan: "1.000.000" as unknown as number })],
    [item("d", { totalTagihan: 1_164_038.4 }), item("e", { paidByMill: true })],
  );
  const eligible = eligibleDeliveries(r);

  it("takes every mill's deliveries outside a BA and not paid, a bill that is text as 0", () => {
    expect(eligible.map((d) => [d.id, d.jumlah])).toEqual([
      ["a", 2_215_000],
      ["c", 0],
      ["d", 1_164_038],
    ]);
  });

  it("adds up only the chosen deliveries", () => {
    expect(chosenTotal(eligible, new Set(["a", "d"]))).toBe(3_379_038);
    expect(chosenTotal(eligible, new Set(["c"]))).toBe(0);
    expect(chosenTotal(eligible, new Set())).toBe(0);
  });

  it.each([
    // total, sisa, overrun line, savable
    [3_379_038, 3_000_000, true, false],
    [2_215_000, 3_000_000, false, true],
    [3_000_000, 3_000_000, false, true],
    [2_215_000, 0, false, false],
  ])("a choice of %s against %s: overrun %s, savable %s", (total, sisa, overrun, savable) => {
    expect(isOverrun(total, sisa)).toBe(overrun);
    expect(canSaveTick({ saving: false, chosenCount: 1, signedIn: true, sisa, total })).toBe(savable);
  });

  it("sends nothing without a choice and refuses what the money cannot pay", () => {
    expect(tickVerdict("PT1", 0, 5, 0)).toEqual({ kind: "nothing" });
    expect(tickVerdict("", 2, 5, 1)).toEqual({ kind: "nothing" });
    expect(tickVerdict("PT1", 1, 0, 1)).toMatchObject({ kind: "refused", message: expect.stringContaining("Tidak ada sisa") });
    expect(tickVerdict("PT1", 1, 5, 6)).toMatchObject({ kind: "refused", message: expect.stringContaining("melebihi") });
    expect(tickVerdict("PT1", 1, 5, 5)).toEqual({ kind: "send" });
  });

  it("rounds the money left and never goes below 0", () => {
    expect(sisaUntukCeklis(1500.6)).toBe(1501);
    expect(sisaUntukCeklis(-20)).toBe(0);
    expect(sisaUntukCeklis("9")).toBe(0);
  });

  it("runs the years from 2024 to next year", () => {
    expect(checklistYears(new Date(2026, 0, 1))).toEqual([2024, 2025, 2026, 2027]);
    expect(checklistYears(new Date(2029, 0, 1))).toEqual([2024, 2025, 2026, 2027, 2028, 2029, 2030]);
  });

  it("treats a proof ending in .PDF as a PDF", () => {
    expect(isPdfPath("/uploads/bukti.PDF")).toBe(true);
    expect(isPdfPath("/uploads/bukti.jpg")).toBe(false);
    expect(isPdfPath(undefined)).toBe(false);
  });
});

describe("the mill payment filter's period", () => {
  it.each([
    ["2025-03-07", "2025-03-07", "7 Mar 2025"],
    ["2025-03-01", "2025-03-31", "1 Mar – 31 Mar 2025"],
    ["2024-12-20", "2025-01-05", "20 Des 2024 – 5 Jan 2025"],
    ["", "2025-01-05", "Semua periode"],
    ["2025-01-05", null, "Semua periode"],
  ])("%s to %s reads %s", (from, to, label) => expect(formatPeriodLabel(from, to)).toBe(label));

  it("gives a year's first and last day", () => {
    expect(yearRange(2024)).toEqual({ from: "2024-01-01", to: "2024-12-31" });
  });

  it('clears both dates for "Semua tahun" and sets a chosen year\'s', () => {
    const { result } = renderHook(() => useMillPaymentFilter());
    act(() => result.current.setYear(null));
    expect(result.current.filter).toMatchObject({ tahun: null, tanggalFrom: "", tanggalTo: "" });
    act(() => result.current.setYear(2024));
    expect(result.current.filter).toMatchObject({ tahun: 2024, tanggalFrom: "2024-01-01", tanggalTo: "2024-12-31" });
  });
});
