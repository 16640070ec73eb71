import { describe, expect, it } from "vitest";
import type { Nota } from "../api/types";
import { notaDisplayRows } from "./display-rows";
import { notaCheckers, notaSignatureNames } from "./print-layout";
import { buildNotaPrintPages } from "./print-pages";

const base: Nota = { id: "n", noNota: "N1", tanggalNota: "2026-12-01", supplierId: "s", status: "sebagian" };

describe("buildNotaPrintPages", () => {
  it("lists verified payments, then the nota's own deductions, then each payment's deductions", () => {
    const nota: Nota = {
      ...base,
      totalHarusBayar: 9_000_000,
      potongan: [
        { jenisPotongan: "Potongan kualitas", nominal: 200_000 },
        { jenisPotongan: "Potongan notaris", nominal: 50_000, pembayaranId: "P1" },
      ],
      pembayaran: [
        { id: "P3", jumlahBayar: 1_000_000, metodeBayar: "cash", urutan: 3 },
        { id: "P2", urutan: 2, jumlahBayar: 3_000_000, metodeBayar: "transfer", verifiedAt: "2026-12-02T10:00:00+07:00" },
        { id: "P1", urutan: 1, jumlahBayar: 4_000_000, metodeBayar: "transfer", verifiedAt: "2026-12-03T10:00:00+07:00", potongan: [{ jenisPotongan: "Potongan notaris", nominal: 50_000 }] },
      ],
    };
    const page = buildNotaPrintPages(nota, false)[0]!;
    expect(page.potonganItems).toEqual([
      { jenisPotongan: "Pembayaran 1", nominal: 4_000_000 },
      { jenisPotongan: "Pembayaran 2", nominal: 3_000_000 },
      { jenisPotongan: "Potongan kualitas", nominal: 200_000 },
      { jenisPotongan: "Potongan notaris", nominal: 50_000 },
    ]);
    expect(page.displayJumlahBersih).toBe(2_000_000);
    expect(page.metodeBayar).toBe("transfer");
    expect(page.sheetName).toBe("Nota");
  });

  it.each([
    ["no payments: the due amount unclamped, padded to two lines", { totalHarusBayar: undefined, items: [{ id: "i", jumlah: 100 }], potongan: [{ jenisPotongan: "x", nominal: 300 }] }, false, -200, 2, "Nota"],
    ["simulation: paid in full", { totalHarusBayar: 5000 }, true, 0, 2, "Nota (Simulasi Lunas)"],
    [
      "twenty verified payments: only the first fifteen lines",
      { totalHarusBayar: 100, pembayaran: Array.from({ length: 20 }, (_, i) => ({ id: `p${i}`, urutan: i, jumlahBayar: 1, verifiedAt: "2026-12-02T00:00:00Z" })) },
      false,
      80,
      15,
      "Nota",
    ],
    [
      "no payments: every deduction, not cut",
      { totalHarusBayar: 1, potongan: Array.from({ length: 20 }, (_, i) => ({ jenisPotongan: `p${i}`, nominal: 1 })) },
      false,
      1,
      20,
      "Nota",
    ],
  ])("%s", (_name, extra, simulate, remaining, lines, sheet) => {
    const page = buildNotaPrintPages({ ...base, ...extra } as Nota, simulate)[0]!;
    expect(page.displayJumlahBersih).toBe(remaining);
    expect(page.potonganItems).toHaveLength(lines);
    expect(page.sheetName).toBe(sheet);
  });

  it("mixed payment methods strike neither", () => {
    const nota: Nota = {
      ...base,
      totalHarusBayar: 10,
      pembayaran: [
        { id: "a", jumlahBayar: 1, metodeBayar: "cash", verifiedAt: "2026-12-01T00:00:00Z" },
        { id: "b", jumlahBayar: 1, metodeBayar: "transfer", verifiedAt: "2026-12-02T00:00:00Z" },
      ],
    };
    expect(buildNotaPrintPages(nota, false)[0]?.metodeBayar).toBeUndefined();
  });
});

describe("notaDisplayRows", () => {
  it("splits a ripe and raw delivery into two rows, masak first", () => {
    const rows = notaDisplayRows([{ id: "i", beratMasak: 600, beratMentah: 400, hargaStandar: 2000, insentifHarga: 50, hargaBeratMentah: 1000, gradingPersen: 3, gradingKg: 30 }]);
    expect(rows.map((r) => [r.id, r.bruto, r.netto, r.harga, r.jumlah, r.gradingKg, r.gradingPersen])).toEqual([
      ["i-masak", 600, 600, 2050, 1_230_000, 0, 0],
      ["i-mentah", 400, 400, 1000, 400_000, 0, 0],
    ]);
    expect(rows.every((r) => r.itemId === "i")).toBe(true);
  });
});

describe("the checkers on the printed nota", () => {
  it("are the approval steps in their order, each person once: no revision, rejection or cancelled step", () => {
    const nota: Nota = {
      ...base,
      approvals: [
        { urutan: 4, userId: "u-c", status: "approved", user: { nama: "Citra" } },
        { urutan: 1, userId: "u-a", status: "revision", user: { nama: "Andi" } },
        { urutan: 2, userId: "u-b", status: "dibatalkan", user: { nama: "Budi" } },
        { urutan: 3, userId: "u-b", status: "approved", user: { nama: "Budi" } },
        { urutan: 5, userId: "u-b", status: "approved", user: { nama: "Budi" } },
      ],
    };
    expect(notaCheckers(nota)).toEqual(["Budi", "Citra"]);
    expect(notaSignatureNames(nota, "Ibu Sari")).toMatchObject({ firstApprover: "Budi", secondApprover: "Citra" });
    expect(notaSignatureNames({ ...base, approvals: [{ urutan: 1, status: "revision", user: { nama: "Andi" } }] }, "x")).toMatchObject({
      firstApprover: ".....................",
      secondApprover: ".....................",
    });
  });
});
