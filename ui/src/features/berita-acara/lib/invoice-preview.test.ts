import { describe, expect, it } from "vitest";
import type { BeritaAcara } from "@/entities/berita-acara/api";
import { coretaxName, coretaxRow, fakturPdfName, invoiceNumber, invoicePdfName, millLine, periodLine, sheetDate } from "./invoice-preview";

const ba = (extra: Partial<BeritaAcara> = {}): BeritaAcara => ({ id: "ba/1", ...extra });

describe("invoice preview texts", () => {
  it("names the invoice, the mill and the period", () => {
    expect(invoiceNumber(ba({ invoice: { noInvoice: "INV-1" }, invoiceId: "i1" }))).toBe("INV-1");
    expect(invoiceNumber(ba({ invoiceId: "i1" }))).toBe("i1");
    expect(invoiceNumber(ba())).toBe("ba/1");
    expect(millLine(ba({ mill: { kode: "PKS", nama: "Kandis" } }))).toBe("PKS - Kandis");
    expect(millLine(ba({ mill: { kode: "PKS" } }))).toBe("PKS");
    expect(periodLine(ba({ periodeAwal: "2025-04-01", periodeAkhir: "2025-04-30T00:00:00Z" }))).toBe("01/04/2025 - 30/04/2025");
    expect(sheetDate(null)).toBe("-");
  });
  it("names the files by the local day, a mill-less BA as BA, a slash as _", () => {
    const day = new Date(2025, 5, 9, 23, 30);
    expect(invoicePdfName(ba(), day)).toBe("Invoice-BA-20250609.pdf");
    expect(fakturPdfName(ba({ mill: { kode: "PKS-KDS" } }), day)).toBe("Faktur-Pajak-PKS-KDS-20250609.pdf");
    expect(coretaxName(ba({ invoice: { noInvoice: "INV/KDS 1" } }))).toBe("Faktur-Pajak-Coretax-INV_KDS_1.xlsx");
  });
  it("fills a missing DPP with netto × price, rounded", () => {
    expect(coretaxRow({ noReflas: "R", netto: 1000.4, hargaKontrak: 2950.3 }, 0)).toEqual([1, "R", 1000.4, 2950.3, Math.round(1000.4 * 2950.3)]);
    expect(coretaxRow({ netto: "12", dpp: 99.6 }, 4)).toEqual([5, "", 12, 0, 100]);
    expect(coretaxRow({ netto: "x" }, 1)).toEqual([2, "", 0, 0, 0]);
  });
});
