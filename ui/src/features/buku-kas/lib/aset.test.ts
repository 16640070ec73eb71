import { describe, expect, it } from "vitest";
import type { AsetNonKas } from "../api/aset-non-kas-service";
import { activeTotal, asetPayload, formOf, type AsetForm } from "./aset";

const HILUX: AsetNonKas = { id: "a1", nama: "Mobil Hilux 2022", nominal: 450000000, tanggalPerolehan: "2022-03-15", status: "aktif", keterangan: "BM 8821 KA" };

const edit = (form: AsetForm, patch: Partial<AsetForm>): AsetForm => ({
  ...form,
  ...patch,
  touched: { tanggalPerolehan: form.touched.tanggalPerolehan || "tanggalPerolehan" in patch, keterangan: form.touched.keterangan || "keterangan" in patch },
});

describe("asetPayload", () => {
  it("sends a new asset's untouched date and note as empty text", () => {
    const form = edit(formOf(), { nama: " Genset ", nominal: "" });
    expect(asetPayload(form)).toEqual({ ok: true, aset: { nama: "Genset", nominal: 0, tanggalPerolehan: "", status: "aktif", keterangan: "" } });
  });

  it("sends a cleared date or note as null, an untouched one as it was", () => {
    expect(asetPayload(edit(formOf(HILUX), { tanggalPerolehan: "" }))).toMatchObject({ aset: { tanggalPerolehan: null, keterangan: "BM 8821 KA" } });
    expect(asetPayload(edit(formOf(HILUX), { keterangan: "" }))).toMatchObject({ aset: { tanggalPerolehan: "2022-03-15", keterangan: null } });
    expect(asetPayload(formOf({ ...HILUX, keterangan: null }))).toMatchObject({ aset: { keterangan: null } });
  });

  it.each([
    [{ nama: "   " }, "Nama aset wajib diisi"],
    [{ nama: "Genset", nominal: "-1" }, "Nominal harus >= 0"],
  ])("refuses %j with %s", (patch, error) => {
    expect(asetPayload(edit(formOf(), patch))).toEqual({ ok: false, error });
  });

  it.each([
    ["0", 0],
    ["abc", 0],
    ["185000000", 185000000],
  ])("reads the value %s as %d", (nominal, value) => {
    expect(asetPayload(edit(formOf(), { nama: "X", nominal }))).toMatchObject({ ok: true, aset: { nominal: value } });
  });
});

describe("activeTotal", () => {
  it("counts only the listed active assets", () => {
    const rows = [HILUX, { ...HILUX, id: "a2", nominal: 185000000 }, { ...HILUX, id: "a3", status: "rusak", nominal: 12500000 }];
    expect(activeTotal(rows)).toEqual({ total: 635000000, count: 2 });
    expect(activeTotal(rows.filter((r) => r.status === "dijual"))).toEqual({ total: 0, count: 0 });
  });
});
