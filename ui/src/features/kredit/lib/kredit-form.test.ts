import { describe, expect, it } from "vitest";
import { shownWholeAmount, typedWholeAmount } from "@/lib/input-rules";
import { dialogValuesOf, inputKreditSchema, kreditDialogSchema, kreditInputOf, kreditStatusLook } from "./kredit-form";

describe("the credit status badge", () => {
  it.each([
    ["aktif", "Aktif", /yellow/],
    ["lunas", "Lunas", /emerald/],
    ["ditahan", "ditahan", /^$/],
  ])("%s", (status, label, colour) => {
    const look = kreditStatusLook(status);
    expect(look.label).toBe(label);
    expect(look.className).toMatch(colour);
  });
});

describe("the typed credit amount", () => {
  it.each([
    ["1.500.000", 1_500_000, "1.500.000"],
    ["Rp 1500000", 1_500_000, "1.500.000"],
    ["letters", 0, ""],
    ["", 0, ""],
    ["9".repeat(30), 999_999_999_999_999, "999.999.999.999.999"],
  ])("%s", (typed, amount, shown) => {
    expect(typedWholeAmount(typed)).toBe(amount);
    expect(shownWholeAmount(amount)).toBe(shown);
  });
});

const valid = { supplierId: "s1", tanggalKredit: "2026-12-16", jenisKredit: "Pupuk", nilaiAwal: 1000, keterangan: "" };

describe("the credit dialog's rules", () => {
  it.each([
    ["a whole credit passes", valid, null],
    ["no supplier", { ...valid, supplierId: "" }, "Relasi harus dipilih"],
    ["no date", { ...valid, tanggalKredit: "" }, "Tanggal kredit harus diisi"],
    ["a kind of spaces", { ...valid, jenisKredit: "  " }, "Jenis kredit harus diisi"],
    ["zero", { ...valid, nilaiAwal: 0 }, "Nilai awal harus lebih dari 0"],
    ["under one rupiah", { ...valid, nilaiAwal: 0.6 }, "Nilai awal harus lebih dari 0"],
    ["an empty amount field", { ...valid, nilaiAwal: Number.NaN }, "Nilai awal wajib diisi"],
  ])("%s", (_name, values, message) => {
    const r = kreditDialogSchema.safeParse(values);
    expect(r.success ? null : r.error.issues[0]?.message).toBe(message);
  });

  it("the entry form refuses letters-only amounts and a missing date", () => {
    const r = inputKreditSchema.safeParse({ ...valid, tanggalKredit: undefined, nilaiAwal: typedWholeAmount("abc") });
    expect(r.success ? [] : r.error.issues.map((i) => i.message)).toEqual(["Tanggal kredit wajib diisi", "Nilai awal harus lebih dari 0"]);
  });

  it("amounts are saved in whole rupiah and a new credit starts on the local day", () => {
    expect(kreditInputOf({ ...valid, nilaiAwal: 1500.5, jenisKredit: " BBM " })).toMatchObject({ nilaiAwal: 1501, jenisKredit: "BBM" });
    expect(dialogValuesOf(null, new Date(2026, 11, 16, 0, 30)).tanggalKredit).toBe("2026-12-16");
  });
});
