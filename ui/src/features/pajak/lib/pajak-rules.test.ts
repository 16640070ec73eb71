import { describe, expect, it } from "vitest";
import { efakturFormError, efakturSaveValues, normalizeEfakturDate, pageCount, periodOf, ppnBadge, csvFileName } from "./pajak-rules";
import { chosenJenis, defaultJenis, estimasiPajak, parseMapping, parseTarif, DEFAULT_TARIF } from "./pajak-operasional";

describe("tax screen rules", () => {
  it("writes e-Faktur dates as yyyy-mm-dd", () => {
    const cases: [string, string][] = [
      ["5/3/2025", "2025-03-05"],
      ["05-03-2025", "2025-03-05"],
      ["2025-03-05", "2025-03-05"],
      ["  ", ""],
      ["Maret 2025", "Maret 2025"],
      ["5/3/25", "5/3/25"],
    ];
    for (const [typed, saved] of cases) expect(normalizeEfakturDate(typed), typed).toBe(saved);
  });

  it("gives a month its days and a year its twelve months", () => {
    expect(periodOf(2024, 2)).toEqual({ periodeAwal: "2024-02-01", periodeAkhir: "2024-02-29" });
    expect(periodOf(2023, 2).periodeAkhir).toBe("2023-02-28");
    expect(periodOf(2025, 4).periodeAkhir).toBe("2025-04-30");
    expect(periodOf(2024)).toEqual({ periodeAwal: "2024-01-01", periodeAkhir: "2024-12-31" });
  });

  it("counts footer pages of ten, at least one", () => {
    for (const [total, pages] of [[25, 3], [0, 1], [10, 1], [11, 2], [undefined, 1]] as const) expect(pageCount(total)).toBe(pages);
  });

  it("checks the e-Faktur form in order and saves the typed values", () => {
    const full = { noFakturPajakDjp: " 010.000-26.12345678 ", eFakturTanggal: "5/3/2025", eFakturPath: " C:\\pajak\\ef.pdf ", totalTagihanEfaktur: "12500000" };
    expect(efakturFormError(full)).toBeNull();
    expect(efakturFormError({ ...full, noFakturPajakDjp: " " })).toBe("No. Faktur Pajak DJP wajib diisi.");
    expect(efakturFormError({ ...full, eFakturTanggal: "", eFakturPath: "" })).toBe("Tanggal e-Faktur wajib diisi.");
    expect(efakturFormError({ ...full, totalTagihanEfaktur: "0" })).toBe("Total Tagihan e-Faktur wajib diisi (angka positif).");
    expect(efakturFormError({ ...full, eFakturPath: "" })).toBe("File e-Faktur (path) wajib diisi.");
    expect(efakturSaveValues(full)).toEqual({
      noFakturPajakDjp: "010.000-26.12345678",
      eFakturTanggal: "2025-03-05",
      eFakturPath: "C:\\pajak\\ef.pdf",
      totalTagihanEfaktur: 12500000,
    });
  });

  it("names the CSV after its period and badges every status", () => {
    expect(csvFileName(2025, 3)).toBe("Faktur-Pajak-2025-03.csv");
    expect(csvFileName(2025)).toBe("Faktur-Pajak-2025.csv");
    expect(ppnBadge("kurang_setor").label).toBe("Kurang setor");
    expect(ppnBadge("ditunda").label).toBe("ditunda");
    expect(ppnBadge(undefined).label).toBe("-");
  });
});

describe("operational tax estimate", () => {
  it("rounds the tax owed to whole rupiah and leaves kinds without a base out", () => {
    const rows = [
      { kategoriId: "g", kodeKategori: "BIAYA-GAJI", total: 3333333 },
      { kategoriId: "s", kodeKategori: "BIAYA-SEWA", total: 1234567 },
      { kategoriId: "x", kodeKategori: "BIAYA-ATK", total: 500 },
    ];
    const est = estimasiPajak(rows, { s: "pph22" }, { pph21: 2, pph22: 1.5, pph23: 2 });
    expect(est).toEqual([
      { jenis: "pph21", dpp: 3333333, tarif: 2, pajak: 66667 },
      { jenis: "pph22", dpp: 1234567, tarif: 1.5, pajak: 18519 },
    ]);
  });

  it("takes the default kind from the category code, nota payments under PPh 23", () => {
    const cases: [Record<string, unknown>, string][] = [
      [{ kodeKategori: "BIAYA-GAJI" }, "pph21"],
      [{ kodeKategori: "BIAYA-SEWA" }, "pph23"],
      [{ kodeKategori: "BIAYA-LAHAN" }, "pph23"],
      [{ kodeKategori: "BIAYA-JASA" }, "pph23"],
      [{ kodeKategori: "BIAYA-ATK" }, "none"],
      [{ referensiType: "nota" }, "pph23"],
      [{}, "none"],
    ];
    for (const [row, kind] of cases) expect(defaultJenis(row), JSON.stringify(row)).toBe(kind);
    expect(chosenJenis({ referensiType: "nota", kategoriId: "k" }, { __nota__: "none" })).toBe("none");
  });

  it("reads stored rates and mapping, falling back on what does not parse", () => {
    expect(parseTarif(null)).toEqual(DEFAULT_TARIF);
    expect(parseTarif("{oops")).toEqual(DEFAULT_TARIF);
    expect(parseTarif('{"pph21":250,"pph23":-1,"pph22":"x"}')).toEqual({ pph21: 100, pph22: 1.5, pph23: 0 });
    expect(parseMapping("[1]")).toEqual({});
    expect(parseMapping('{"a":"pph21","b":"ppn"}')).toEqual({ a: "pph21" });
  });
});
