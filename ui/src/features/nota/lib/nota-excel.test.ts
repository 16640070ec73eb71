import ExcelJS from "exceljs";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import type { Nota, NotaItem } from "../api/types";
import { buildNotaWorkbook, NOTA_EXCEL_COLUMN_WIDTHS, notaExcelRowBreaks } from "./nota-excel";

const item = (i: number, extra: Partial<NotaItem> = {}): NotaItem => ({
  id: `it${i}`,
  noReflas: `R-${i}`,
  tanggalReflas: "2026-12-03",
  supir: `Supir ${i}`,
  millKode: "PKS1",
  bruto: 1000,
  gradingPersen: 2.5,
  gradingKg: 25,
  netto: 975,
  harga: 2500.5,
  jumlah: 2_437_987.5,
  ...extra,
});

const nota = (extra: Partial<Nota> = {}): Nota => ({
  id: "n1",
  noNota: "NT-001",
  tanggalNota: "2026-12-05",
  supplierId: "s1",
  supplier: { id: "s1", nama: "Pak Budi", alamat: "Jl. Sawit 1" },
  status: "sebagian",
  createdByNama: "Admin Satu",
  totalHarusBayar: 9_000_000,
  items: [item(1)],
  approvals: [
    { urutan: 2, userId: "u2", status: "approved", user: { nama: "Kedua" } },
    { urutan: 1, userId: "u1", status: "approved", user: { nama: "Pertama" } },
  ],
  ...extra,
});

async function roundTrip(n: Nota, simulate = false) {
  const wb = await buildNotaWorkbook(n, simulate, "Ibu Sari");
  const bytes = await wb.xlsx.writeBuffer();
  const read = new ExcelJS.Workbook();
  await read.xlsx.load(bytes);
  const zip = await JSZip.loadAsync(bytes);
  const sheetXml = await zip.file("xl/worksheets/sheet1.xml")!.async("string");
  return { ws: read.worksheets[0]!, sheetXml };
}

const text = (ws: ExcelJS.Worksheet, ref: string): string => {
  const v = ws.getCell(ref).value;
  if (v && typeof v === "object" && "richText" in v) return v.richText.map((t) => t.text).join("");
  return v === null || v === undefined ? "" : String(v);
};

/** The first row at or below `from` whose column B reads `label`. */
const rowOf = (ws: ExcelJS.Worksheet, label: string, from = 1): number => {
  for (let r = from; r <= ws.rowCount; r++) if (text(ws, `B${r}`) === label) return r;
  throw new Error(`no row ${label}`);
};

describe("the nota workbook", () => {
  it("lays out head, delivery rows, totals, deductions and signatures as the receipt", async () => {
    const { ws } = await roundTrip(nota());
    expect(ws.name).toBe("Nota");
    expect(ws.columns.map((c) => c.width)).toEqual([...NOTA_EXCEL_COLUMN_WIDTHS]);
    expect(text(ws, "B1")).toBe("CV. ORVI VARLO");
    expect(ws.getCell("B1").font).toMatchObject({ name: "Times New Roman", size: 14, bold: true });
    expect(text(ws, "G3")).toBe("KAMI TIDAK MELAYANI PEMBELIAN TBS ILEGAL");
    expect(ws.getCell("L3").isMerged).toBe(true);
    expect(text(ws, "E6")).toBe(": Pak Budi");
    expect(text(ws, "K6")).toBe("Tanggal Nota:  05/12/2026");
    expect(text(ws, "E7")).toBe(": Jl. Sawit 1");
    expect(text(ws, "C9")).toBe("Tanggal\nReflas");
    expect(ws.getRow(9).height).toBe(35);
    // Display row: figures as the receipt's texts.
    expect(["B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"].map((c) => text(ws, `${c}10`))).toEqual([
      "1", "03/12/26", "Supir 1", "R-1", "1.000", "2.5%", "25", "975", "PKS1", "2.500,5", "2.437.988",
    ]);
    expect(ws.getCell("L10").font?.color?.argb).toBe("FFFF0000");
    expect(ws.getCell("F10").border?.top).toMatchObject({ style: "thin", color: { argb: "FF000000" } });
    // Padded to seven table rows, then the totals.
    const total = rowOf(ws, "JUMLAH TOTAL");
    expect(total).toBe(17);
    expect(ws.getCell("H16").border?.left?.style).toBe("thin");
    expect([text(ws, `F${total}`), text(ws, `I${total}`), text(ws, `L${total}`)]).toEqual(["1.000", "975", "2.437.988"]);
    // No deductions, no verified payment: two empty lines, the due amount left to pay.
    expect(text(ws, `B${total + 1}`)).toBe("Potongan");
    expect([text(ws, `E${total + 1}`), text(ws, `L${total + 1}`), text(ws, `E${total + 2}`), text(ws, `L${total + 2}`)]).toEqual(["1.", "0", "2.", "0"]);
    expect(text(ws, `B${total + 3}`)).toBe("JUMLAH SISA DI BAYAR (Tunai / Transfer)");
    expect(text(ws, `L${total + 3}`)).toBe("9.000.000");
    const heads = rowOf(ws, "Hormat kami,", total);
    expect(heads).toBe(total + 5);
    expect([text(ws, `E${heads}`), text(ws, `G${heads}`), text(ws, `K${heads}`)]).toEqual(["Diterima oleh", "Diperiksa oleh", "Dibuat oleh"]);
    const names = heads + 3;
    expect(["B", "E", "G", "I", "K"].map((c) => text(ws, `${c}${names}`))).toEqual(["Ibu Sari", "....................", "Pertama", "Kedua", "Admin Satu"]);
    expect(ws.pageSetup).toMatchObject({ printArea: `A1:L${names}`, printTitlesRow: "9:9", paperSize: 1, orientation: "portrait", fitToWidth: 1, fitToHeight: 0 });
    expect(ws.pageSetup.margins).toMatchObject({ left: 0.7, right: 0.7, top: 0.75, bottom: 0.75, header: 0.3, footer: 0.3 });
  });

  it.each([
    ["two transfers strike Tunai", ["transfer", "transfer"], "Tunai"],
    ["cash strikes Transfer", ["cash"], "Transfer"],
    ["mixed methods strike nothing", ["cash", "transfer"], null],
  ])("%s", async (_name, methods, struck) => {
    const pembayaran = methods.map((m, i) => ({ id: `p${i}`, urutan: i + 1, jumlahBayar: 1_000_000, metodeBayar: m, verifiedAt: "2026-12-06T10:00:00+07:00" }));
    const { ws } = await roundTrip(nota({ pembayaran }));
    const r = rowOf(ws, "JUMLAH SISA DI BAYAR (Tunai / Transfer)");
    const v = ws.getCell(`B${r}`).value;
    const struckRuns = v && typeof v === "object" && "richText" in v ? v.richText.filter((t) => t.font?.strike).map((t) => t.text) : [];
    expect(struckRuns).toEqual(struck ? [struck] : []);
    expect(text(ws, `L${r}`)).toBe((9_000_000 - methods.length * 1_000_000).toLocaleString("id-ID"));
  });

  it("simulates a paid nota on its own sheet", async () => {
    const { ws } = await roundTrip(nota({ potongan: [{ jenisPotongan: "Kualitas", nominal: 1500.25 }] }), true);
    expect(ws.name).toBe("Nota (Simulasi Lunas)");
    const p = rowOf(ws, "Potongan");
    expect([text(ws, `E${p}`), text(ws, `L${p}`), text(ws, `E${p + 1}`), text(ws, `L${p + 1}`)]).toEqual([
      "1. Pembayaran: 1", "9.000.000", "2. Kualitas", "1.500,25",
    ]);
    expect(text(ws, `L${p + 2}`)).toBe("0");
  });

  it("splits a ripe/raw delivery into two rows with no grading", async () => {
    const split = item(1, { beratMasak: 600, beratMentah: 400, hargaStandar: 2000, insentifHarga: 100, hargaBeratMentah: 1500 });
    const { ws } = await roundTrip(nota({ items: [split] }));
    expect(["F10", "G10", "H10", "I10", "K10", "L10"].map((r) => text(ws, r))).toEqual(["600", "0.0%", "0", "600", "2.100", "1.260.000"]);
    expect(["F11", "G11", "I11", "K11", "L11"].map((r) => text(ws, r))).toEqual(["400", "0.0%", "400", "1.500", "600.000"]);
  });

  it("breaks 23 delivery rows into pages of ten, marked manual", async () => {
    const items = Array.from({ length: 23 }, (_, i) => item(i + 1));
    const { ws, sheetXml } = await roundTrip(nota({ items }));
    expect(text(ws, "B19")).toBe("10");
    expect(text(ws, "B20")).toBe("11");
    expect(text(ws, "B30")).toBe("21");
    expect(text(ws, "B33")).toBe("JUMLAH TOTAL");
    const breaks = [...sheetXml.matchAll(/<brk ([^/]*)\/>/g)].map((m) => m[1]);
    expect(breaks).toHaveLength(2);
    expect(breaks[0]).toMatch(/id="19".*man="1"/);
    expect(breaks[1]).toMatch(/id="29".*man="1"/);
  });

  it.each([
    [0, []],
    [10, []],
    [11, [19]],
    [23, [19, 29]],
    [30, [19, 29]],
  ])("%i delivery rows break after sheet rows %j", (count, breaks) => {
    expect(notaExcelRowBreaks(count)).toEqual(breaks);
  });
});
