import { describe, expect, it } from "vitest";
import { isDesignated, realisasiCategories, realisasiErrors, selisihText, sisaTexts } from "./realisasi-rules";

// The realisation form's choices, boxes and checks, with the Part's own figures.

const cats = [{ id: "nota" }, { id: "op" }, { id: "bbm" }];

describe("the realisation form", () => {
  it.each([
    [{ nota: "nota", operasional: "op" }, ["nota", "op"]],
    [{ nota: null, operasional: "op" }, ["op"]],
    [{ nota: null, operasional: null }, ["nota", "op", "bbm"]],
  ])("with the settings %o offers %o", (s, want) => {
    expect(realisasiCategories(cats, s).map((k) => k.id)).toEqual(want);
  });

  it("counts the two designated categories by their physical money", () => {
    const s = { nota: "nota", operasional: "op" };
    expect([isDesignated("nota", s), isDesignated("op", s), isDesignated("bbm", s), isDesignated("", { nota: null, operasional: null })]).toEqual([true, true, false, false]);
  });

  it("works out the difference and the remainder", () => {
    expect(selisihText(150_000_000, 160_188_000)).toEqual({ text: "Rp -10.188.000", sign: -1 });
    expect(selisihText(1_000, 500)).toEqual({ text: "+Rp 500", sign: 1 });
    expect(sisaTexts(20_000_000, 115_254_000)).toEqual({ sisa: "Rp 95.254.000", selisih: "Selisih tercatat otomatis: -Rp 20.000.000" });
    expect(sisaTexts(200, 100).sisa).toBe("Rp 0");
  });

  const base = { tanggal: "2025-01-30", kategoriId: "bbm", modalNyata: 0, uangTerpakai: 0 };
  it.each([
    ["money used equal to the system capital", { uangTerpakai: 115_254_000 }, false, {}],
    ["one rupiah more", { uangTerpakai: 115_254_001 }, false, { amount: "Uang terpakai tidak boleh melebihi modal sistem (115.254.000)" }],
    ["no money used", {}, false, { amount: "Uang terpakai wajib diisi" }],
    ["a fraction", { uangTerpakai: 10.5 }, false, { amount: "Uang terpakai harus bilangan bulat" }],
    ["a negative amount", { uangTerpakai: -5 }, false, { amount: "Uang terpakai harus >= 0" }],
    ["no category", { kategoriId: "", uangTerpakai: 5 }, false, { kategori: "Kategori wajib dipilih" }],
    ["no actual capital", { kategoriId: "nota" }, true, { amount: "Modal nyata wajib diisi" }],
    ["a fractional actual capital", { kategoriId: "nota", modalNyata: 1.5 }, true, { amount: "Modal nyata harus bilangan bulat" }],
    ["a negative actual capital", { kategoriId: "nota", modalNyata: -1 }, true, { amount: "Modal nyata harus >= 0" }],
    ["an actual capital above the system's", { kategoriId: "nota", modalNyata: 200_000_000 }, true, {}],
  ])("%s", (_name, v, designated, want) => {
    expect(realisasiErrors({ ...base, ...v }, designated, 115_254_000)).toEqual(want);
  });
});
