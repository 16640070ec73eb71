import { describe, expect, it } from "vitest";
import { bukuKasPaging, bukuKasRequest } from "./buku-kas-rules";
import { historyRequest, jenisLabel, sisaStatus, usedShare, withFilter, type HistoryFilterState } from "./history-rules";
import {
  filterKategoriTransaksi,
  generateKategoriKode,
  kategoriAlokasiModalSchema,
  kategoriTransaksiSchema,
  NO_KATEGORI_FILTER,
  toggleAktif,
} from "./kategori-rules";

describe("the used share and the status of a history row", () => {
  it.each([
    [1_000_000, 250_000, "75.0", "Masih Ada Sisa"],
    [1_000_000, 0, "100.0", "Habis"],
    [0, 0, "0.0", "Habis"],
    [-5, 10, "0.0", "Masih Ada Sisa"],
    [3, 1, "66.7", "Masih Ada Sisa"],
    [1_000_000, undefined, "100.0", "Habis"],
  ])("jumlah %s, sisa %s → %s%% terpakai, %s", (jumlah, sisa, share, status) => {
    expect(usedShare(jumlah, sisa)).toBe(share);
    expect(sisaStatus(typeof sisa === "number" ? sisa : 0)).toBe(status);
  });

  it("labels the kinds; an unknown kind as it is", () => {
    expect(jenisLabel("transfer_internal")).toBe("Transfer Keluar Non TBS");
    expect(jenisLabel("koreksi")).toBe("koreksi");
  });
});

describe("the history's filter card", () => {
  const apply = (steps: [keyof HistoryFilterState, string][]) => steps.reduce((s, [k, v]) => withFilter(s, k, v), {} as HistoryFilterState);
  it.each<[string, [keyof HistoryFilterState, string][], Record<string, unknown>]>([
    ["Minimal Sisa 0 sets no filter", [["sisaGreaterThan", "0"]], { page: 1, limit: 10 }],
    ["Minimal Sisa 0.5", [["sisaGreaterThan", "0.5"]], { page: 1, limit: 10, sisaGreaterThan: 0.5 }],
    ["an emptied field removes its filter", [["jenis", "alokasi"], ["jenis", ""]], { page: 1, limit: 10 }],
    ["a jenis chosen", [["jenis", "alokasi"]], { page: 1, limit: 10, jenis: "alokasi" }],
  ])("%s", (_, steps, request) => {
    expect(historyRequest(apply(steps), 1)).toEqual(request);
  });

  it("a cleared filter keeps its key (the Clear button stays)", () => {
    expect(Object.keys(apply([["sisaGreaterThan", "0"]]))).toEqual(["sisaGreaterThan"]);
  });
});

describe("the category forms", () => {
  it.each([
    [0, "KAM-0000"],
    [0.0042, "KAM-0042"],
    [0.99999, "KAM-9999"],
  ])("random %s gives %s", (r, kode) => {
    expect(generateKategoriKode(() => r)).toBe(kode);
  });

  const longText = (n: number) => "A".repeat(n);
  it.each([
    [{ kode: "biaya-gaji", nama: "Gaji", tipe: "hpp" }, "Kode harus huruf besar, angka, atau tanda hubung"],
    [{ kode: longText(21), nama: "Gaji", tipe: "hpp" }, "Kode maksimal 20 karakter"],
    [{ kode: "", nama: "Gaji", tipe: "hpp" }, "Kode wajib diisi"],
    [{ kode: "BIAYA-GAJI", nama: longText(51), tipe: "hpp" }, "Nama maksimal 50 karakter"],
    [{ kode: "BIAYA-GAJI", nama: "Gaji", tipe: undefined }, "Tipe harus dipilih"],
  ])("transaction %j is refused: %s", (values, message) => {
    const r = kategoriTransaksiSchema.safeParse(values);
    expect(r.success).toBe(false);
    expect(r.error?.issues.map((i) => i.message)).toContain(message);
  });

  it("a valid transaction category is active when the flag is absent", () => {
    expect(kategoriTransaksiSchema.parse({ kode: "BIAYA-GAJI", nama: "Gaji", tipe: "biaya_operasional" }).isActive).toBe(true);
  });

  it.each([
    [{ kode: "", nama: "x" }, "Kode harus diisi"],
    [{ kode: longText(21), nama: "x" }, "Kode maksimal 20 karakter"],
    [{ kode: "KAM-0001", nama: "" }, "Nama harus diisi"],
    [{ kode: "KAM-0001", nama: longText(51) }, "Nama maksimal 50 karakter"],
    [{ kode: "KAM-0001", nama: "x", keterangan: longText(256) }, "Keterangan maksimal 255 karakter"],
  ])("allocation %j is refused: %s", (values, message) => {
    expect(kategoriAlokasiModalSchema.safeParse(values).error?.issues[0]?.message).toBe(message);
  });
});

describe("the transaction page's filters", () => {
  const rows = [
    { id: "1", kode: "BIAYA-GAJI", nama: "Gaji & Upah", tipe: "biaya_operasional", isActive: true },
    { id: "2", kode: "HPP-TBS", nama: "Pembelian TBS", tipe: "hpp", isActive: false },
    { id: "3", kode: "PENDAPATAN-MILL", nama: "Penjualan", tipe: "pendapatan", isActive: 1 },
  ];
  const ids = (f: Partial<typeof NO_KATEGORI_FILTER>) => filterKategoriTransaksi(rows, { ...NO_KATEGORI_FILTER, ...f }).map((r) => r.id);

  it("Aktif, then Tidak Aktif switches to the inactive rows; Tidak Aktif again shows all", () => {
    let aktif = toggleAktif(undefined, true);
    expect(ids({ aktif })).toEqual(["1", "3"]);
    aktif = toggleAktif(aktif, false);
    expect(ids({ aktif })).toEqual(["2"]);
    aktif = toggleAktif(aktif, false);
    expect(aktif).toBeUndefined();
    expect(ids({ aktif })).toEqual(["1", "2", "3"]);
  });

  it.each([
    [{ search: "gaji" }, ["1"]],
    [{ search: "hpp-" }, ["2"]],
    [{ tipe: "pendapatan" }, ["3"]],
    [{ search: "tbs", aktif: true }, []],
  ])("%j keeps %j", (f, expected) => {
    expect(ids(f)).toEqual(expected);
  });
});

describe("the cash book's request and pager", () => {
  it("sends only what is set", () => {
    const day = (d: Date) => d.toISOString().slice(0, 10);
    expect(bukuKasRequest({ search: "", dari: undefined, sampai: undefined, kategoriId: undefined }, 1, day)).toEqual({ page: 1, limit: 10 });
    expect(bukuKasRequest({ search: "KAS", dari: new Date("2025-01-01T12:00:00Z"), sampai: undefined, kategoriId: "k" }, 2, day)).toEqual({
      page: 2,
      limit: 10,
      search: "KAS",
      tanggalFrom: "2025-01-01",
      kategoriId: "k",
    });
  });

  it.each([
    [{ page: 2, limit: 10, total: 25, totalPages: 3 }, { page: 2, totalPages: 3, total: 25, lastPage: 3 }],
    [undefined, { page: 0, totalPages: 0, total: 0, lastPage: 1 }],
  ])("meta %j", (meta, figures) => {
    expect(bukuKasPaging(meta)).toEqual(figures);
  });
});
