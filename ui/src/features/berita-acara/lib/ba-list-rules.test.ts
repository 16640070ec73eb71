import { describe, expect, it } from "vitest";
import { efakturTotal, fileNameOf, footerText, millCell, paymentStatus, paymentStatusLabel, periodeText, searchById } from "./ba-list-rules";
import { previewImageType } from "./ba-document-kind";
import { baListStart } from "./ba-list-start";
import { eligibleIds } from "../components/buat-efaktur-dialog";

const nbsp = (s: string) => s.replace(/\u00a0/g, " ");

describe("payment status", () => {
  it.each([
    // T, D, statusPembayaran → label, detail
    [1_000_000, 400_000, undefined, "Sebagian 40%", "Rp 400.000 / Rp 1.000.000"],
    [1_000_000, 1_000_000, undefined, "Lunas ✓", undefined],
    [1_000_000, 1_200_000, undefined, "Lunas ✓", undefined],
    [0, 0, "lunas", "Lunas ✓", undefined],
    [0, 0, undefined, "Belum", undefined],
    [0, 50_000, undefined, "Sebagian 0%", "Rp 50.000 / Rp 0"],
    [3, 2, undefined, "Sebagian 67%", "Rp 2 / Rp 3"],
    [null, null, null, "Belum", undefined],
  ])("T %s, D %s, %s → %s", (t, d, status, label, detail) => {
    const s = paymentStatus({ totalTagihan: t, pembayaranDiterima: d, statusPembayaran: status });
    expect(paymentStatusLabel(s)).toBe(label);
    expect(s.kind === "sebagian" ? nbsp(s.detail) : undefined).toBe(detail);
  });
});

describe("list cells", () => {
  it.each([
    [{ mill: { kode: "SMD", nama: "PKS Sungai Mandau" } }, { text: "SMD" }],
    [{ mill: { kode: "", nama: "PKS Tanpa Kode" } }, { text: "PKS Tanpa Kode" }],
    [{ mills: [{ kode: "A", nama: "Satu" }, { kode: "B", nama: "Dua" }] }, { text: "A, B", title: "Satu · Dua" }],
    [{}, { text: "—" }],
  ])("mill of %j", (row, cell) => expect(millCell(row)).toEqual(cell));

  it("the period is one day when both ends are the same day", () => {
    expect(periodeText({ periodeAwal: "2025-01-05", periodeAkhir: "2025-01-05T00:00:00Z" })).toBe("05 Januari 2025");
    expect(periodeText({ periodeAwal: "2025-01-01", periodeAkhir: "2025-01-15" })).toBe("01 Januari 2025 - 15 Januari 2025");
  });

  it.each([
    ["/uploads/berita-acara/ba-maret.XLSX", "ba-maret.XLSX"],
    ["https://srv/u/a/b.pdf?x=1", "b.pdf"],
    ["", ""],
  ])("file name of %s", (a, name) => expect(fileNameOf(a)).toBe(name));

  it("the search keeps ids holding the trimmed text, any case; none gives page 0 of 0", () => {
    const rows = [{ id: "AB12cd34-x" }, { id: "ff00" }];
    expect(searchById(rows, "  cd34 ")).toEqual([{ id: "AB12cd34-x" }]);
    expect(searchById(rows, "zzz")).toEqual([]);
    expect(footerText(0, 0, 0)).toBe("Halaman 0 dari 0 (Total: 0 BA)");
    expect(footerText(1, 3, 25)).toBe("Halaman 2 dari 3 (Total: 25 BA)");
  });
});

describe("e-Faktur dialog", () => {
  it.each([
    ["1.500.000", 9, 1_500_000],
    ["1,500,000", 9, 1_500_000],
    ["", 2_000_000, 2_000_000],
    ["  ", 7, 7],
    ["abc", 9, 0],
  ])("typed %j with the selection's sum %s → %s", (typed, sum, total) => expect(efakturTotal(typed, sum)).toBe(total));

  it("a chosen BA that gained an invoice is left out", () => {
    const rows = [{ id: "a" }, { id: "b", invoiceId: "inv" }, { id: "c" }];
    expect(eligibleIds(new Set(["a", "b"]), rows)).toEqual(["a"]);
    expect(eligibleIds(new Set(["b", "gone"]), rows)).toEqual([]);
  });
});

describe("the BA document", () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0]);
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0]);
  const pdf = new TextEncoder().encode("%PDF-1.7");
  const html = new TextEncoder().encode("<html><script>");
  it.each<[string | null, Uint8Array, string | null]>([
    ["image/png", png, "image/png"],
    ["image/jpg; charset=binary", jpeg, "image/jpeg"],
    ["application/pdf", pdf, null],
    ["image/png", html, null],
    ["text/html", png, null],
    ["image/svg+xml", new TextEncoder().encode("<svg onload=x>"), null],
    [null, png, null],
  ])("%s → %s", (type, data, shown) => expect(previewImageType(type, data)).toBe(shown));
});

describe("the list's starting filters", () => {
  it.each([
    [{ ptId: "P1", periodeFrom: "2025-01-01" }, { ptId: "P1", periodeFrom: "2025-01-01" }],
    [{ periodeFrom: "01/01/2025", periodeTo: "2025-02-30", millId: 5 }, {}],
    [{ ptId: "", millId: "M1", periodeTo: "2025-03-31" }, { millId: "M1", periodeTo: "2025-03-31" }],
  ])("%j → %j", (search, start) => expect(baListStart(search)).toEqual(start));
});
