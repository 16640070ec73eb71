import { describe, expect, it } from "vitest";
import type { Mill } from "@/entities/mill/types";
import type { Supplier } from "@/entities/supplier/types";
import { checkHargaForm } from "./harga-form";
import { initialMillSelection, toggleAll } from "./mill-assignment";
import { millDataIssue } from "./mill-issue";
import { allMillsTaken, millsOpenFor, pickMill, resolveAccounts, supplierDraftOf, updateSupplierPayload, type InsentifDraft } from "./supplier-form";

describe("millDataIssue", () => {
  it.each([
    [{ ptId: "p", nama: "PT Sawit Jaya" }, "nama-pt"],
    [{ ptId: "p", nama: "  pt. sawit jaya" }, "nama-pt"],
    [{ ptId: "p", nama: "PKS Sungai Mandau" }, "nama-pt"],
    [{ ptId: "p", nama: "CV Maju" }, "nama-pt"],
    [{ ptId: "p", nama: "UD. Tani" }, "nama-pt"],
    [{ ptId: "p", nama: "PT" }, "nama-pt"],
    [{ ptId: "p", nama: "PTPN V Sei Garo" }, undefined],
    [{ ptId: "p", nama: "Sungai Mandau" }, undefined],
    [{ ptId: null, ptNama: "PT Agro", nama: "Duri" }, undefined],
    [{ ptId: null, ptNama: "  ", nama: "Duri" }, "no-pt"],
    [{ ptId: "", nama: "PT Sawit" }, "no-pt"],
  ])("%j → %s", (mill, issue) => expect(millDataIssue(mill as Mill)).toBe(issue));
});

describe("price form", () => {
  const base = { millId: "m", tanggal: new Date(2025, 0, 10) };
  it.each([
    [3500, 3450, {}],
    [3500, 3500, {}],
    [3400, 3500, { hargaKeSupplier: "Harga Kontrak harus lebih besar atau sama dengan Harga Ke Relasi" }],
    [undefined, 3500, { hargaKontrak: "Harga Kontrak harus diisi dan lebih dari 0" }],
    [0, 0, { hargaKontrak: "Harga Kontrak harus diisi dan lebih dari 0", hargaKeSupplier: "Harga Ke Relasi harus diisi dan lebih dari 0" }],
  ])("kontrak %s, relasi %s", (k, s, errors) => {
    const r = checkHargaForm({ ...base, hargaKontrak: k, hargaKeSupplier: s });
    expect(r.ok ? {} : r.errors).toEqual(errors);
  });
  it("a missing mill is named", () => {
    const r = checkHargaForm({ ...base, millId: "", hargaKontrak: 1, hargaKeSupplier: 1 });
    expect(r.ok ? {} : r.errors).toEqual({ millId: "Mill harus dipilih" });
  });
});

const supplier = (extra: Partial<Supplier>): Supplier => ({ id: "s1", nama: "Budi", ...extra });
const never = async () => {
  throw new Error("linked accounts should not be read");
};

describe("supplier accounts an edit starts from", () => {
  it("the record's own list, without its inactive accounts, and the links are not read", async () => {
    const s = supplier({
      bankAccounts: [
        { id: "a", namaBank: "BRI", noRekening: "1", atasNama: "B", isPrimary: true },
        { id: "b", namaBank: "BCA", noRekening: "2", atasNama: "B", isPrimary: false, isActive: false },
      ],
    });
    expect((await resolveAccounts(s, never)).map((a) => a.id)).toEqual(["a"]);
    expect(await resolveAccounts(supplier({ bankAccounts: [{ id: "b", namaBank: "X", noRekening: "2", atasNama: "B", isPrimary: false, isActive: false }] }), never)).toEqual([]);
  });
  it("else the linked accounts, by their account id", async () => {
    const linked = async () => [{ bankAccountId: "ba1", namaBank: "BNI", noRekening: "9", atasNama: "S", isPrimary: 1, isActive: 1 }];
    expect(await resolveAccounts(supplier({}), linked)).toEqual([{ id: "ba1", namaBank: "BNI", noRekening: "9", atasNama: "S", isPrimary: true, isActive: true }]);
  });
  it("else, also when the links cannot be read, one built from the supplier's own fields", async () => {
    const s = supplier({ namaBank: "BRI", noRekening: "123", namaRekening: null });
    expect(await resolveAccounts(s, never)).toEqual([{ namaBank: "BRI", noRekening: "123", atasNama: "Budi", isPrimary: true, isActive: true }]);
    expect(await resolveAccounts(supplier({ namaBank: "BRI" }), async () => [])).toEqual([]);
  });
});

describe("a supplier record of the wrong shape still opens", () => {
  it.each([
    [{ bankAccounts: "BRI", supplierDefaultInsentif: { id: "x" }, nama: 7 }],
    [{ bankAccounts: [null, 3], supplierDefaultInsentif: [null], alamat: { a: 1 } }],
  ])("%j", async (odd) => {
    const s = supplier(odd as never);
    const d = supplierDraftOf(s, await resolveAccounts(s, async () => []));
    expect(d.bankAccounts).toEqual([]);
    expect(d.supplierDefaultInsentif).toEqual([]);
    expect(typeof d.nama).toBe("string");
    expect(typeof d.alamat).toBe("string");
  });
});

describe("an edit sends only the changes", () => {
  const s = supplier({
    bankAccounts: [
      { id: "a", namaBank: "BRI", noRekening: "1", atasNama: "BUDI", isPrimary: true },
      { id: "b", namaBank: "BCA", noRekening: "2", atasNama: "BUDI", isPrimary: false },
    ],
    supplierDefaultInsentif: [{ id: "i1", millId: "m1", insentifTipe: "tbs", defaultInsentifHarga: 20 }],
  });
  it("nothing changed: both lists empty", async () => {
    const before = supplierDraftOf(s, await resolveAccounts(s, never));
    const p = updateSupplierPayload(s.id, before, before);
    expect([p.bankAccounts, p.supplierDefaultInsentif]).toEqual([[], []]);
  });
  it("a removed, a changed and a new account; a changed price", async () => {
    const before = supplierDraftOf(s, await resolveAccounts(s, never));
    const after = {
      ...before,
      bankAccounts: [
        { ...before.bankAccounts[1]!, isPrimary: true },
        { namaBank: "MANDIRI", noRekening: "3", atasNama: "BUDI", isPrimary: false, isActive: true },
      ],
      supplierDefaultInsentif: [{ ...before.supplierDefaultInsentif[0]!, defaultInsentifHarga: "25" }],
    };
    const p = updateSupplierPayload(s.id, before, after);
    expect(p.bankAccounts.map((a) => [a.id, a.action])).toEqual([
      ["a", "delete"],
      ["b", "update"],
      ["", "create"],
    ]);
    expect(p.supplierDefaultInsentif).toEqual([
      { id: "i1", supplierId: "s1", millId: "m1", millKode: undefined, millNama: undefined, insentifTipe: "tbs", defaultInsentifHarga: 25, action: "update" },
    ]);
  });
  it("an account built from the supplier's own fields goes as new; removed, it sends nothing", async () => {
    const own = supplier({ namaBank: "BRI", noRekening: "123" });
    const before = supplierDraftOf(own, await resolveAccounts(own, async () => []));
    expect(updateSupplierPayload("s1", before, before).bankAccounts.map((a) => a.action)).toEqual(["create"]);
    expect(updateSupplierPayload("s1", before, { ...before, bankAccounts: [] }).bankAccounts).toEqual([]);
  });
});

describe("incentive types per mill", () => {
  const mills = [
    { id: "m1", kode: "A", nama: "Satu" },
    { id: "m2", kode: "B", nama: "Dua" },
  ];
  const row = (millId: string, insentifTipe: "tbs" | "brondolan"): InsentifDraft => ({ millId, insentifTipe, defaultInsentifHarga: "0" });
  it("a mill holding both types is no longer offered to a third row", () => {
    const rows = [row("m1", "tbs"), row("m1", "brondolan"), row("", "tbs")];
    expect(millsOpenFor(mills, rows, 2).map((m) => m.id)).toEqual(["m2"]);
  });
  it("picking a mill that holds tbs moves the row to brondolan", () => {
    const rows = [row("m1", "tbs"), row("", "tbs")];
    expect(pickMill(rows, 1, mills[0]!).insentifTipe).toBe("brondolan");
  });
  it("every mill taken: nothing left to add", () => {
    expect(allMillsTaken(mills, [row("m1", "tbs"), row("m1", "brondolan"), row("m2", "tbs"), row("m2", "brondolan")])).toBe(true);
    expect(allMillsTaken(mills, [row("m1", "tbs"), row("m1", "brondolan")])).toBe(false);
  });
});

describe("company mill selection", () => {
  const mills = [{ id: "m1", ptId: "c1" }, { id: "m2", ptId: "c2" }, { id: "m3", ptId: null }] as Mill[];
  it.each([
    ["a new company starts empty", null, []],
    ["a record with its mills starts from them", { id: "c1", nama: "X", mills: [{ id: "m3" }] }, ["m3"]],
    ["a record without mills starts from the mills that belong to it", { id: "c1", nama: "X" }, ["m1"]],
  ])("%s", (_n, company, expected) => expect(initialMillSelection(company as never, mills)).toEqual(expected));
  it("Pilih Semua: all shown chosen by count clears everything, else exactly the shown", () => {
    const shown = [mills[0]!, mills[2]!];
    expect(toggleAll(["m1", "m3"], shown)).toEqual([]);
    expect(toggleAll(["m1"], shown)).toEqual(["m1", "m3"]);
  });
});
