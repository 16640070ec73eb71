import type { Workbook } from "exceljs";
import { format } from "date-fns";
import { formatCalendarDay, toCalendarDay } from "@/lib/calendar-day";
import { getErrorMessage } from "@/lib/errors";
import { saveExportedFile } from "@/lib/export";
import type { Paged } from "@/lib/paging";
import { toast } from "@/lib/toast";
import { numberOr0 } from "@/lib/numbers";
import type { NotaFilters } from "@/stores/saved-filters";
import { notaService } from "../api/nota-service";
import type { Nota, NotaListParams, NotaStatus } from "../api/types";
import { NotaStatusExportLabels, notaCreatorName } from "./labels";

export const EXPORT_PAGE_SIZE = 1000;
// A runaway read (a server that always answers full pages) stops here: 100,000 notas.
const MAX_EXPORT_PAGES = 100;

/** Every nota of the filters, read page by page until a short page or the last one. */
export async function readAllNotas(read: (p: NotaListParams) => Promise<Paged<Nota>>, params: NotaListParams): Promise<Nota[]> {
  const all: Nota[] = [];
  for (let page = 1; page <= MAX_EXPORT_PAGES; page++) {
    const { data, meta } = await read({ ...params, page, limit: EXPORT_PAGE_SIZE });
    all.push(...data);
    if (data.length < EXPORT_PAGE_SIZE || page >= meta.totalPages) break;
  }
  return all;
}

/** The export's read: the list's filters without the print choice. */
export function exportParams(f: NotaFilters): NotaListParams {
  return {
    ...(f.search ? { search: f.search } : {}),
    status: f.statusFilter,
    supplierId: f.supplierFilter,
    tanggalFrom: f.tanggalFrom ? toCalendarDay(f.tanggalFrom) : undefined,
    tanggalTo: f.tanggalTo ? toCalendarDay(f.tanggalTo) : undefined,
    sortBy: "createdAt",
    sortOrder: "desc",
  };
}

export function exportStatusLabel(status: string): string {
  return NotaStatusExportLabels[status as NotaStatus] ?? status;
}

/** The entries of the sheet's second row; none means no such row. */
export function exportFilterEntries(f: NotaFilters): string[] {
  const out: string[] = [];
  if (f.tanggalFrom && f.tanggalTo) {
    out.push(`Periode: ${formatCalendarDay(toCalendarDay(f.tanggalFrom))} - ${formatCalendarDay(toCalendarDay(f.tanggalTo))}`);
  }
  if (f.statusFilter) out.push(`Status: ${exportStatusLabel(f.statusFilter)}`);
  if (f.search) out.push(`Search: ${f.search}`);
  return out;
}

export const EXPORT_HEADERS = [
  "No",
  "No Nota",
  "Tanggal Nota",
  "Relasi",
  "Jumlah Reflas",
  "Total Nilai Reflas (Rp)",
  "Total Potongan (Rp)",
  "Total Harus Bayar (Rp)",
  "Total Terbayar (Rp)",
  "Sisa Belum Bayar (Rp)",
  "Status",
  "Input By",
] as const;
const WIDTHS = [5, 15, 12, 20, 12, 18, 15, 18, 15, 18, 12, 15];

export function exportRow(n: Nota, index: number): (string | number)[] {
  return [
    index + 1,
    n.noNota ?? "",
    formatCalendarDay(n.tanggalNota, "dd/MM/yyyy"),
    n.supplier?.nama || "-",
    typeof n.jumlahReflas === "number" ? n.jumlahReflas : Array.isArray(n.items) ? n.items.length : 0,
    numberOr0(n.totalNilaiReflas),
    numberOr0(n.totalPotongan),
    numberOr0(n.totalHarusBayar),
    numberOr0(n.totalTerbayar),
    numberOr0(n.sisaBelumBayar),
    exportStatusLabel(n.status),
    notaCreatorName(n),
  ];
}

export function exportFileName(now: Date = new Date()): string {
  return `Export_Nota_${format(now, "yyyyMMdd_HHmmss")}.xlsx`;
}

const THIN = { style: "thin" } as const;
const BORDER = { top: THIN, left: THIN, bottom: THIN, right: THIN };

/** The one-sheet workbook "Daftar Nota". */
export async function buildNotaListWorkbook(notas: Nota[], filters: NotaFilters): Promise<Workbook> {
  const { default: ExcelJS } = await import("exceljs");
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Daftar Nota");
  ws.columns = WIDTHS.map((width) => ({ width }));

  const title = ws.addRow(["LAPORAN DAFTAR NOTA"]);
  ws.mergeCells("A1:L1");
  title.getCell(1).font = { bold: true, size: 16 };
  title.getCell(1).alignment = { horizontal: "center" };

  const entries = exportFilterEntries(filters);
  if (entries.length > 0) {
    const row = ws.addRow([entries.join("   |   ")]);
    ws.mergeCells(`A${row.number}:L${row.number}`);
    row.getCell(1).font = { size: 10 };
  }
  ws.addRow([]);

  const header = ws.addRow([...EXPORT_HEADERS]);
  header.eachCell((cell) => {
    cell.font = { bold: true, size: 10 };
    cell.alignment = { horizontal: "center", vertical: "middle", wrapText: true };
    cell.fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFE0E0E0" } };
    cell.border = BORDER;
  });

  notas.forEach((n, i) => {
    const row = ws.addRow(exportRow(n, i));
    row.eachCell({ includeEmpty: true }, (cell, col) => {
      cell.font = { size: 10 };
      cell.border = BORDER;
      if (col >= 5 && col <= 10) {
        cell.alignment = { horizontal: "right" };
        cell.numFmt = "#,##0";
      } else {
        cell.alignment = { horizontal: col === 1 || col === 4 || col === 11 || col === 12 ? "center" : "left" };
      }
    });
  });

  ws.views = [{ state: "frozen", ySplit: entries.length > 0 ? 3 : 2 }];
  return wb;
}

/** "Export Excel": reads every nota of the filters, writes the sheet, asks where to save it. */
export async function exportNotaList(filters: NotaFilters): Promise<void> {
  try {
    toast.info("Mengambil data nota...");
    const notas = await readAllNotas((p) => notaService.getNotas(p), exportParams(filters));
    if (notas.length === 0) {
      toast.warning("Tidak ada data untuk diekspor");
      return;
    }
    toast.info(`Mengekspor ${notas.length} data nota...`);
    const wb = await buildNotaListWorkbook(notas, filters);
    const bytes = await wb.xlsx.writeBuffer();
    const saved = await saveExportedFile(bytes as ArrayBuffer, exportFileName(), "xlsx");
    if (saved) toast.success(`Berhasil mengekspor ${notas.length} data nota ke Excel`);
  } catch (error) {
    console.error("Error exporting notas:", error);
    toast.error(getErrorMessage(error, "Gagal mengekspor data nota"));
  }
}
