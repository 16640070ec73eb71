import { describe, expect, it } from "vitest";
import { baInputSchema, baMillOf, baRecord, duplicateQuestion, emptyBaInput } from "./ba-input-form";

const d = (y: number, m: number, day: number) => new Date(y, m - 1, day, 12);
const item = { millId: "", noReflas: "R-1", tanggalTimbang: d(2026, 2, 4), supir: "Budi", noPolisi: "BK 1", netto: 100 };
const valid = { ...emptyBaInput(d(2026, 2, 1)), ptId: "pt-1", periodeAkhir: d(2026, 2, 15), items: [item] };

const messages = (v: unknown) => {
  const r = baInputSchema.safeParse(v);
  return r.success ? [] : r.error.issues.map((i) => `${i.path.join(".")}: ${i.message}`);
};

describe("the form's rules", () => {
  it.each([
    ["a complete BA", valid, []],
    ["no company", { ...valid, ptId: "" }, ["ptId: PT wajib dipilih"]],
    ["no item", { ...valid, items: [] }, ["items: Minimal 1 item BA harus diisi"]],
    ["a netto of 0", { ...valid, items: [{ ...item, netto: 0 }] }, ["items.0.netto: Netto harus lebih dari 0"]],
    ["no weighing date", { ...valid, items: [{ ...item, tanggalTimbang: undefined }] }, ["items.0.tanggalTimbang: Tanggal timbang wajib diisi"]],
    ["the end before the start", { ...valid, periodeAkhir: d(2026, 1, 31) }, ["periodeAkhir: Periode akhir harus lebih besar atau sama dengan periode awal"]],
    ["the end on the start day, earlier in the day", { ...valid, periodeAkhir: new Date(2026, 1, 1, 0, 5) }, []],
    ["no receipt date", { ...valid, tanggalTerima: undefined }, ["tanggalTerima: Tanggal terima wajib diisi"]],
    ["PPN above 100", { ...valid, ppnPercent: 101 }, ["ppnPercent: Too big: expected number to be <=100"]],
  ])("%s", (_what, v, want) => expect(messages(v)).toEqual(want));
});

describe("the saved record", () => {
  it("dates as days, empty rates as the defaults, items without a mill carry none", () => {
    const out = baInputSchema.parse({ ...valid, ppnPercent: undefined, pphPercent: undefined, items: [item, { ...item, millId: "m-2", noReflas: undefined }] });
    expect(baRecord(out, { millId: "m-2", fileBA: undefined, createdBy: "u-1" })).toEqual({
      ptId: "pt-1",
      millId: "m-2",
      periodeAwal: "2026-02-01",
      periodeAkhir: "2026-02-15",
      tanggalTerima: "2026-02-01",
      ppnPercent: 11,
      pphPercent: 0.25,
      items: [
        { noReflas: "R-1", tanggalTimbang: "2026-02-04", supir: "Budi", noPolisi: "BK 1", netto: 100 },
        { millId: "m-2", noReflas: "", tanggalTimbang: "2026-02-04", supir: "Budi", noPolisi: "BK 1", netto: 100 },
      ],
      createdBy: "u-1",
    });
  });

  it.each([
    ["the selected mill", "m-9", [{ millId: "m-1" }], "m-9"],
    ["the one mill of the items", undefined, [{ millId: "m-1" }, { millId: "" }, { millId: "m-1" }], "m-1"],
    ["two mills: none", undefined, [{ millId: "m-1" }, { millId: "m-2" }], undefined],
    ["no mill at all", undefined, [{ millId: "" }], undefined],
  ])("the BA's mill: %s", (_what, selected, items, want) => expect(baMillOf(selected, items)).toBe(want));
});

describe("the duplicate question", () => {
  it.each([
    [{ createdByNama: "Admin Kantor", createdAt: "2026-02-03T09:05:00", totalReflas: 12 }, "oleh Admin Kantor pada 03 Feb 2026 09:05 (12 reflas)"],
    [{ createdByNama: null, createdAt: null, totalReflas: 3 }, "oleh unknown pada - (3 reflas)"],
  ])("%j", (existing, part) => {
    expect(duplicateQuestion(existing)).toBe(`BA dengan periode dan Mill yang sama sudah pernah di-input ${part}. Yakin ingin tetap menyimpan?`);
  });
});
