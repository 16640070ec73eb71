import { describe, expect, it } from "vitest";
import { cartRowOf, notaReflasRowSchema, notaSums, potonganFormSchema, savedValueTerms, type CartRow, type PickedReflas, type ValueTerm } from "./create-nota-form";

const delivery = (over: Partial<PickedReflas> = {}): PickedReflas => ({
  id: "9d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d500",
  noReflas: "RF-25-101",
  tanggalReflas: "2025-01-10",
  millId: "m1",
  bruto: 4200,
  gradingPersen: 2.5,
  ...over,
});

describe("a picked delivery in the cart", () => {
  it.each([
    ["gross weight goes to beratNetto", delivery(), { beratNetto: 4200, bruto: 4200 }],
    ["an older record's beratNetto stands in for bruto", delivery({ bruto: null, beratNetto: 3900 }), { beratNetto: 3900, bruto: 3900 }],
    ["no photo gets the placeholder, no letter photo null", delivery(), { fotoReflas: "/placeholder/reflas.png", fotoSuratJalan: null }],
    ["prices given as text are read as numbers", delivery({ hargaTbs: "3150.5", hargaBeratMentah: "2800" }), { hargaTbs: 3150.5, hargaBeratMentah: 2800 }],
    ["missing texts become empty, missing numbers 0 or null", delivery(), { supir: "", insentifHarga: 0, beratMasak: null }],
  ])("%s", (_name, r, expected) => {
    expect(cartRowOf(r)).toMatchObject(expected);
  });

  it("a delivery without a price stays without one, and its date is the local day", () => {
    const row = cartRowOf(delivery());
    expect(row).not.toHaveProperty("hargaTbs");
    expect(row.tanggalReflas).toEqual(new Date(2025, 0, 10));
  });

  it("a weight of 0 fails the row", () => {
    const r = notaReflasRowSchema.safeParse(cartRowOf(delivery({ bruto: 0 })));
    expect(r.success ? [] : r.error.issues.map((i) => i.message)).toEqual(["Berat Netto harus lebih dari 0"]);
  });
});

describe("a deduction", () => {
  it.each([
    [1500.6, "Nominal harus bilangan bulat"],
    [0, "Nominal potongan harus lebih dari 0"],
    [Number.NaN, "Nominal wajib diisi"],
  ])("nominal %s: %s", (nominal, message) => {
    const r = potonganFormSchema.safeParse({ jenisPotongan: "Kualitas", nominal });
    expect(r.success ? undefined : r.error.issues[0]?.message).toBe(message);
  });
});

it("the summary adds up the rows' values that are numbers, and the deductions", () => {
  expect(notaSums([{ nilaiReflas: 1000 }, {}, { nilaiReflas: 250.5 }], [{ nominal: 100 }, { nominal: 50 }])).toEqual({ totalNilaiReflas: 1250.5, totalPotongan: 150 });
});

describe("what a row of the create screen will be booked at", () => {
  const row = (extra: Partial<CartRow>): CartRow => ({ ...cartRowOf({ id: "r", noReflas: "R", tanggalReflas: "2026-12-01", millId: "m" }), ...extra });
  it.each<[string, Partial<CartRow>, ValueTerm[] | null]>([
    ["netto at the price plus the edited incentive", { netto: 4095, hargaTbs: 3010, insentifHarga: 25 }, [{ netto: 4095, hargaTbs: 3010, insentifHarga: 25 }]],
    [
      "a delivery weighed ripe and raw: the raw weight at its own price, without the incentive",
      { netto: 3000, hargaTbs: 2975, insentifHarga: 10, beratMasak: 2000, beratMentah: 1000, hargaBeratMentah: 1800 },
      [
        { netto: 2000, hargaTbs: 2975, insentifHarga: 10 },
        { netto: 1000, hargaTbs: 1800, insentifHarga: 0 },
      ],
    ],
    ["no price known here: the delivery's own value stands", { netto: 4095, nilaiReflas: 12_000_000 }, null],
    ["no netto: the delivery's own value stands", { hargaTbs: 3010 }, null],
  ])("%s", (_name, extra, terms) => expect(savedValueTerms(row(extra))).toEqual(terms));
});
