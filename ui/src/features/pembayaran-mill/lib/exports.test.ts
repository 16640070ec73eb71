import { describe, expect, it } from "vitest";
import type { ChecklistMonth } from "@/lib/laporan-billing-types";
import { buildBillingPdf } from "./billing-pdf";
import { buildChecklistWorkbook, CHECKLIST_SHEET } from "./checklist-workbook";

const month = (bulan: number, bulanNama: string): ChecklistMonth => ({
  bulan,
  bulanNama,
  rows: [{ no: 1, periode: "1-15", dpp: 1000, dppBayangan: 0, ppn: 110, pph: 2.5, jumlah: 1107.5, ceklisSudah: 1, ceklisTotal: 2, selisih: 0 }],
  totalDpp: 1000,
  totalJumlah: 1107.5,
  totalCeklisSudah: 1,
  totalCeklisReflas: 2,
});

describe("the checklist workbook", () => {
  it("spans 11 columns and puts each month directly below the one before", async () => {
    const bytes = await buildChecklistWorkbook({ tahun: 2025, ptNama: "PT Satu", months: [month(1, "Januari"), month(2, "Februari")] });
    const { Workbook } = await import("exceljs");
    const wb = new Workbook();
    await wb.xlsx.load(bytes.buffer as ArrayBuffer);
    const ws = wb.getWorksheet(CHECKLIST_SHEET)!;
    const titles: number[] = [];
    const totals: number[] = [];
    ws.eachRow((row, n) => {
      const first = String(row.getCell(1).value ?? "");
      if (first.startsWith("CEK LIST PEMBAYARAN TBS")) titles.push(n);
      if (row.getCell(2).value === "JUMLAH TOTAL") totals.push(n);
    });
    expect(titles).toHaveLength(2);
    const [first = 0, second] = titles;
    const [total = 0] = totals;
    expect(second).toBe(total + 1);
    // The title rows and the table rows reach the eleventh column, and no further.
    for (const top of [1, 2, first, first + 1]) {
      expect(ws.getCell(top, 11).isMerged).toBe(true);
      expect(ws.getCell(top, 12).isMerged).toBe(false);
    }
    for (const r of [first + 2, first + 3, total]) expect(ws.getCell(r, 11).border?.right?.style).toBe("thin");
  });
});

describe("the billing PDF of the hub", () => {
  it("prints the remainder the hub's filter shows, not the whole company's", async () => {
    const detail = { ptNama: "PT Satu", rincianPerMill: [], totalDibayar: 500_000, sisaTagihan: 9_000_000 };
    const text = new TextDecoder("latin1").decode(await buildBillingPdf(detail, { variant: "hub", sisaTagihan: 1_250_000 }));
    expect(text).toContain("Sisa Tagihan: 1.250.000");
    expect(text).not.toContain("Sisa Tagihan: 9.000.000");
  });
});
