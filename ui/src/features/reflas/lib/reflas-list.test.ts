import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";
import { estimatePageMeta } from "@/lib/paging";
import { windowLabel } from "@/lib/windows";
import type { Reflas, ReflasListOptions } from "@/entities/reflas/api";
import { defaultReflasFilters } from "@/stores/saved-filters";
import { buildReflasWorkbook, EXPORT_HEADERS, exportRow, readAllReflas } from "./export-reflas-list";
import { hasPhoto, jenisLabel, reflasQuery } from "./reflas-list-rules";

const reflas = (i: number, extra: Partial<Reflas> = {}): Reflas => ({
  id: `r${i}`,
  noReflas: `R-${i}`,
  tanggalReflas: "2026-12-03",
  millId: "m1",
  millKode: "PKS1",
  bruto: 1000,
  gradingPersen: 2.5,
  gradingKg: 25,
  netto: 975,
  nilaiReflas: 2_486_250,
  hargaTbs: 2500,
  status: "belum_dinota",
  ...extra,
});

describe("what the list shows", () => {
  it.each<[string, Partial<Reflas>, string, string]>([
    ["tbs in any case", { jenis: " tbs " }, "TBS", "TBS"],
    ["BRONDOLAN", { jenis: "BRONDOLAN" }, "Brondolan", "Brondolan"],
    ["another kind as itself", { jenis: "Janjang" }, "Janjang", "Janjang"],
    ["no kind, both prices", { jenis: null, hargaTbs: 2500, hargaBrondolan: 1800 }, "TBS+B", "TBS+Brondolan"],
    ["no kind, brondolan price only", { hargaTbs: 0, hargaBrondolan: 1800 }, "Brondolan", "Brondolan"],
    ["no kind, no price", { hargaTbs: 0 }, "-", "-"],
  ])("%s", (_name, extra, onScreen, inExport) => {
    const r = reflas(1, extra);
    expect(jenisLabel(r)).toBe(onScreen);
    expect(exportRow(r, 0)[10]).toBe(inExport === "-" ? "-" : (typeof extra.jenis === "string" && extra.jenis.trim() ? extra.jenis : inExport));
  });

  it("the placeholder photo is no photo; a number with a slash makes a safe window label", () => {
    expect(hasPhoto({ fotoReflas: "/placeholder/reflas.png" })).toBe(false);
    expect(hasPhoto({ fotoReflas: "/uploads/reflas/a.jpg" })).toBe(true);
    expect(windowLabel("reflas-detail-", "R/1")).toBe("reflas-detail-R_1");
    expect(windowLabel("reflas-edit-", "A B.é")).toBe("reflas-edit-A_B__");
  });

  it("the saved yes/no choices go as flags; empty texts stay away", () => {
    const q = reflasQuery({ ...defaultReflasFilters(new Date(2026, 11, 17)), isRekonsiliasiFilter: "false", hasFotoFilter: "true", supirFilter: "" });
    expect(q).toMatchObject({ isRekonsiliasi: false, hasFoto: true, supir: undefined, search: undefined, tanggalFrom: "2026-12-01", tanggalTo: "2026-12-17", sortBy: "tanggalReflas", sortOrder: "desc" });
  });

  it("a server row lacking fields is written with dashes, not a crash", () => {
    const row = exportRow({ id: "x" } as Reflas, 4);
    expect(row).toHaveLength(29);
    expect(row[0]).toBe(5);
    expect(row.slice(1, 6)).toEqual(["-", "-", "-", "-", "-"]);
    expect(row[15]).toBe(0);
    expect(row[28]).toBe("-");
  });
});

describe("the export", () => {
  it("2,500 matches are read as 1000, 1000 and 500", async () => {
    const sizes: number[] = [];
    const read = async (o: ReflasListOptions) => {
      const n = Math.min(1000, 2500 - ((o.page ?? 1) - 1) * 1000);
      sizes.push(n);
      return { data: Array.from({ length: n }, (_, i) => reflas(i)), meta: estimatePageMeta(o.page, o.limit, n) };
    };
    expect(await readAllReflas(read, { status: "lunas" })).toHaveLength(2500);
    expect(sizes).toEqual([1000, 1000, 500]);
  });

  it("the workbook read back: 29 headers, the criteria visible in the merged row, frozen rows, amounts as #,##0", async () => {
    const q: ReflasListOptions = { tanggalFrom: "2026-12-01", tanggalTo: "2026-12-17", status: "belum_dinota", search: "R-1" };
    const wb = await buildReflasWorkbook([reflas(1), reflas(2, { jenis: "Brondolan", hargaTbs: 0, hargaBrondolan: 1800 })], q);
    const back = new ExcelJS.Workbook();
    await back.xlsx.load(await wb.xlsx.writeBuffer());
    const ws = back.getWorksheet("Daftar Reflas");
    expect(ws).toBeDefined();
    if (!ws) return;
    expect(ws.getCell("A1").value).toBe("LAPORAN DAFTAR REFLAS");
    expect(ws.getCell("A2").value).toBe("Periode: 01 Des 2026 - 17 Des 2026   Status: Belum Dinota   Search: R-1");
    expect(ws.getCell("AC2").isMerged).toBe(true);
    const header = ws.getRow(4);
    expect(header.cellCount).toBe(29);
    expect(header.getCell(29).value).toBe("Tanggal Input");
    expect(EXPORT_HEADERS).toHaveLength(29);
    expect(ws.views[0]).toMatchObject({ state: "frozen", ySplit: 3 });
    const first = ws.getRow(5);
    expect(first.getCell(21).value).toBe(2_486_250);
    expect(first.getCell(21).numFmt).toBe("#,##0");
    expect(first.getCell(19).numFmt).toBe("#,##0");
    expect(first.getCell(17).value).toBe("2.50%");
    expect(ws.getRow(6).getCell(11).value).toBe("Brondolan");
    expect(ws.getRow(6).getCell(8).value).toBe("-");
  });

  it("without criteria there is no second row and two rows are frozen", async () => {
    const wb = await buildReflasWorkbook([reflas(1)], {});
    const ws = wb.getWorksheet("Daftar Reflas");
    expect(ws?.getRow(3).getCell(1).value).toBe("No");
    expect(ws?.views[0]).toMatchObject({ ySplit: 2 });
  });
});
