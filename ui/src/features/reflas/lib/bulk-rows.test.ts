import { describe, expect, it } from "vitest";
import {
  checkSave,
  type SaveSides,
  emptyRow,
  groupRequests,
  readDraft,
  rowFigures,
  holdsTypedInput,
  type BulkRow,
  type RowPrice,
} from "./bulk-rows";

const row = (patch: Partial<BulkRow>): BulkRow => ({ ...emptyRow(), ...patch });
const price = (patch: Partial<RowPrice> = {}): RowPrice => ({ hargaTbs: 2500, hargaBrondolan: 1800, hargaBeratMentah: 0, ...patch });

describe("rowFigures", () => {
  it.each<[string, Partial<BulkRow>, RowPrice | undefined, { gradingKg: number; netto: number; nilaiReflas: number } | null]>([
    ["manual with an unripe price", { metode: "manual", beratMentah: 120, beratMasak: 880, insentifHarga: 50 }, price({ hargaBeratMentah: 1000 }), { gradingKg: 0, netto: 1000, nilaiReflas: 2_364_000 }],
    ["manual, unripe weight without its price: at S + I", { metode: "manual", beratMentah: 120, beratMasak: 880, insentifHarga: 50 }, price(), { gradingKg: 0, netto: 1000, nilaiReflas: 2_550_000 }],
    ["bruto 100 at 14.5 %", { bruto: 100, gradingPersen: 14.5 }, price(), { gradingKg: 15, netto: 85, nilaiReflas: 212_500 }],
    ["grading unset is 3 %", { bruto: 1000, gradingPersen: undefined }, price(), { gradingKg: 30, netto: 970, nilaiReflas: 2_425_000 }],
    ["brondolan takes the brondolan price", { bruto: 200, gradingPersen: 0, jenis: "Brondolan" }, price(), { gradingKg: 0, netto: 200, nilaiReflas: 360_000 }],
    ["no bruto: no figures", { bruto: 0 }, price(), null],
    ["no price: no figures", { bruto: 100 }, undefined, null],
  ])("%s", (_name, patch, p, want) => {
    expect(rowFigures(row(patch), p)).toEqual(want);
  });
});

describe("holdsTypedInput: whether Hapus baris asks first", () => {
  it.each<[string, Partial<BulkRow>, boolean]>([
    ["a new row with the day and mill of the row above", { tanggalReflas: "2026-12-17", millId: "m1" }, false],
    ["a number typed", { noReflas: "R1" }, true],
    ["a driver typed", { supir: "Budi" }, true],
    ["a gross weight", { bruto: 1000 }, true],
    ["unripe and ripe weights", { metode: "manual", beratMentah: 10, beratMasak: 0 }, true],
    ["an incentive", { insentifHarga: 50 }, true],
  ])("%s", (_name, patch, asks) => {
    expect(holdsTypedInput(row(patch))).toBe(asks);
  });
});

describe("checkSave", () => {
  const full = (no: string, millId = "m1"): BulkRow => row({ noReflas: no, millId, tanggalReflas: "2026-12-17", bruto: 1000 });
  const all: SaveSides = { hasPhoto: () => true, hasPrice: () => true };

  it.each<[string, string, BulkRow[], Partial<SaveSides>, string]>([
    ["no supplier", "", [full("R1")], {}, "Pilih Relasi terlebih dahulu"],
    ["no complete row", "s1", [row({}), row({ noReflas: "R1" })], {}, "Tidak ada baris yang terisi lengkap (minimal: No Seri, PKS/Mill, Tanggal)"],
    ["a row with only a driver", "s1", [full("R1"), row({ supir: "BUDI" }), row({ bruto: 5 })], {}, "Baris 2, 3 belum lengkap"],
    ["a complete row without photo", "s1", [full("R1"), full("R2")], { hasPhoto: (i) => i === 0 }, "Foto wajib — baris 2 belum ada foto"],
    ["a complete row without price", "s1", [full("R1"), full("R2")], { hasPrice: (i) => i !== 0 }, "Harga belum tersedia — baris 1"],
  ])("%s", (_name, supplier, rows, sides, title) => {
    const r = checkSave(supplier, rows, { ...all, ...sides });
    expect("refused" in r && r.refused.title).toBe(title);
  });

  it("incompleteness is told before a missing photo", () => {
    const r = checkSave("s1", [full("R1"), row({ supir: "X" })], { hasPhoto: () => false, hasPrice: () => false });
    expect("refused" in r && r.refused.title).toBe("Baris 2 belum lengkap");
  });

  it("ten rows at two mills: two requests in first-occurrence order, items in row order", () => {
    const rows = Array.from({ length: 10 }, (_, i) => full(`R${i}`, i % 3 === 1 ? "mA" : "mB"));
    const r = checkSave("s1", [...rows, row({})], all);
    expect("complete" in r && r.complete).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    const groups = groupRequests("s1", rows, "complete" in r ? r.complete : [], (i) => `/f/${i}.jpg`);
    expect(groups.map((g) => g.millId)).toEqual(["mB", "mA"]);
    expect(groups[1]?.items.map((i) => i.noReflas)).toEqual(["R1", "R4", "R7"]);
    expect(groups[0]).toMatchObject({ tanggalReflas: "2026-12-17", supplierId: "s1" });
  });

  it("an item: manual sums its weights with grading 0, empty weights null, the photo's address", () => {
    const [g] = groupRequests("s1", [row({ noReflas: "R1", millId: "m", tanggalReflas: "2026-12-01", metode: "manual", beratMentah: 120.4, beratMasak: 879.6, insentifHarga: 50.2 })], [0], () => "pending://abc");
    expect(g?.items[0]).toEqual({ noReflas: "R1", jenis: "TBS", bruto: 1000, gradingPersen: 0, supir: null, beratMentah: 120, beratMasak: 880, insentifHarga: 50, fotoReflas: "pending://abc" });
    const [h] = groupRequests("s1", [row({ noReflas: "R2", millId: "m", tanggalReflas: "2026-12-01", bruto: 99.6, gradingPersen: 2.5, supir: "ANI" })], [0], () => null);
    expect(h?.items[0]).toMatchObject({ bruto: 100, gradingPersen: 2.5, supir: "ANI", beratMentah: null, beratMasak: null, fotoReflas: null });
  });
});

describe("readDraft", () => {
  it.each<[string, string | null]>([
    ["nothing stored", null],
    ["not JSON", "{rows:"],
    ["no rows", JSON.stringify({ rows: [], sharedSupplierId: "s" })],
    ["over 500 rows", JSON.stringify({ rows: Array.from({ length: 501 }, () => ({})), sharedSupplierId: "s" })],
    ["rows not a list", JSON.stringify({ rows: "x" })],
  ])("%s is dropped", (_name, stored) => {
    expect(readDraft(stored)).toBeNull();
  });

  it("hostile fields read as an empty row's; an empty grading takes 0 for manual, else 3", () => {
    const d = readDraft(
      JSON.stringify({
        sharedSupplierId: 7,
        rows: [
          { noReflas: "r 1", tanggalReflas: "31/02", bruto: "100", metode: "manual", gradingPersen: null, supir: "ani", jenis: "X", beratMentah: -5 },
          { gradingPersen: "", millId: "m1", tanggalReflas: "2026-12-05" },
        ],
      }),
    );
    expect(d?.sharedSupplierId).toBe("");
    expect(d?.rows[0]).toMatchObject({ noReflas: "R1", tanggalReflas: "", bruto: undefined, metode: "manual", gradingPersen: 0, supir: "ANI", jenis: "TBS", beratMentah: 0 });
    expect(d?.rows[1]).toMatchObject({ metode: "grading", gradingPersen: 3, millId: "m1", tanggalReflas: "2026-12-05" });
  });
});
