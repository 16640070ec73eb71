import { describe, expect, it } from "vitest";
import type { Reflas } from "@/entities/reflas/api";
import { changeObject, gradingOf, initialValues, isDuplicate, needsDuplicateCheck, readOnlyNetto, reflasEditModes, stepGrading } from "./reflas-edit-rules";

const base: Reflas = {
  id: "r1",
  noReflas: "RF-1",
  tanggalReflas: "2025-03-07T00:00:00Z",
  millId: "m1",
  supplierId: "s1",
  supir: "Budi",
  noPolisi: "BM 1",
  noSuratJalan: "SJ-1",
  bruto: 1000,
  gradingPersen: 2.5,
  hargaTbs: 2150,
  hargaBrondolan: 1500,
  hargaBeratMentah: 900,
  insentifHarga: 25,
  beratMentah: 300,
  beratMasak: 700,
};

describe("modes and starting values", () => {
  it.each<[string, Partial<Reflas>, { brondolan: boolean; rawWeight: boolean }]>([
    ["TBS with grading", {}, { brondolan: false, rawWeight: false }],
    ["grading 0 is raw weight", { gradingPersen: 0 }, { brondolan: false, rawWeight: true }],
    ["no grading is raw weight", { gradingPersen: null }, { brondolan: false, rawWeight: true }],
    ["Brondolan Kering with a TBS price", { jenis: " Brondolan Kering " }, { brondolan: true, rawWeight: false }],
    ["no jenis, TBS price 0 and a brondolan price", { jenis: null, hargaTbs: 0 }, { brondolan: true, rawWeight: false }],
    ["jenis TBS with TBS price 0", { jenis: "TBS", hargaTbs: 0 }, { brondolan: false, rawWeight: false }],
  ])("%s", (_n, patch, modes) => expect(reflasEditModes({ ...base, ...patch })).toEqual(modes));

  it("the date part only; the gross weight from bruto, else beratNetto", () => {
    const v = initialValues({ ...base, bruto: null, beratNetto: 640 });
    expect(v.tanggalReflas).toBe("2025-03-07");
    expect(v.beratNetto).toBe(640);
  });

  it("raw and cooked weight both 0: the cooked weight starts at the gross weight", () => {
    const v = initialValues({ ...base, gradingPersen: 0, beratMentah: 0, beratMasak: 0 });
    expect([v.beratMentah, v.beratMasak]).toEqual([0, 1000]);
    expect(initialValues({ ...base, beratMentah: 200, beratMasak: 0 }).beratMasak).toBe(0);
  });
});

describe("the change object", () => {
  const common = { tanggalReflas: "2025-03-07", millId: "m1", supplierId: "s1", noReflas: "RF-1", supir: "Budi", noPolisi: "BM 1", noSuratJalan: "SJ-1", insentifHarga: 25 };
  it.each<[string, { brondolan: boolean; rawWeight: boolean }, Record<string, unknown>]>([
    ["TBS, grading", { brondolan: false, rawWeight: false }, { ...common, bruto: 1000, beratNetto: 1000, gradingPersen: 2.5, hargaTbs: 2150 }],
    ["brondolan, grading", { brondolan: true, rawWeight: false }, { ...common, bruto: 1000, beratNetto: 1000, gradingPersen: 2.5, hargaBrondolan: 1500 }],
    [
      "TBS, raw weight",
      { brondolan: false, rawWeight: true },
      { ...common, bruto: 1000, beratNetto: 1000, gradingPersen: 0, beratMentah: 300, beratMasak: 700, hargaTbs: 2150, hargaBeratMentah: 900 },
    ],
    [
      "brondolan, raw weight",
      { brondolan: true, rawWeight: true },
      { ...common, bruto: 1000, beratNetto: 1000, gradingPersen: 0, beratMentah: 300, beratMasak: 700, hargaBrondolan: 1500 },
    ],
  ])("%s", (_n, modes, sent) => expect(changeObject(initialValues(base), modes, undefined)).toEqual(sent));

  it("empty date, mill and supplier stay out; a zero raw-weight price too; the new photo goes in", () => {
    const v = { ...initialValues(base), tanggalReflas: "", millId: "", supplierId: "", hargaBeratMentah: 0 };
    const sent = changeObject(v, { brondolan: false, rawWeight: true }, "/uploads/reflas/x.jpg");
    expect(Object.keys(sent)).not.toEqual(expect.arrayContaining(["tanggalReflas"]));
    expect(sent).not.toHaveProperty("millId");
    expect(sent).not.toHaveProperty("supplierId");
    expect(sent).not.toHaveProperty("hargaBeratMentah");
    expect(sent.fotoReflas).toBe("/uploads/reflas/x.jpg");
  });
});

describe("grading and netto", () => {
  it.each([
    [12.35, 1, 12.5],
    [12.3, 1, 12.4],
    [99.95, 1, 100],
    [12.55, 1, 12.7],
    [0, -1, 0],
    [0.05, -1, 0],
  ] as const)("%s stepped %s → %s", (g, d, out) => expect(stepGrading(g, d)).toBe(out));

  it.each([
    ["150", 100],
    ["12.35", 12.35],
    ["", 0],
    [".", 0],
  ])("typed %j → %s", (t, g) => expect(gradingOf(t)).toBe(g));

  it.each([
    [1000, 2.5, 975],
    [100, 14.5, 85],
    [999.2, 0, 1000],
  ])("bruto %s at %s %% reads netto %s", (b, g, netto) => expect(readOnlyNetto(b, g)).toBe(netto));
});

describe("duplicate number", () => {
  it("another delivery with exactly that number; the own number needs no search", () => {
    expect(isDuplicate({ id: "r2", noReflas: "RF-9" }, "RF-9", "r1")).toBe(true);
    expect(isDuplicate({ id: "r1", noReflas: "RF-9" }, "RF-9", "r1")).toBe(false);
    expect(isDuplicate({ id: "r2", noReflas: "RF-90" }, "RF-9", "r1")).toBe(false);
    expect(isDuplicate(undefined, "RF-9", "r1")).toBe(false);
    expect(needsDuplicateCheck("RF-1", "RF-1")).toBe(false);
    expect(needsDuplicateCheck("", "RF-1")).toBe(false);
  });
});
