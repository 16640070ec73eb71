// From a sheet's rows, or from pasted columns, to the items of a BA: the header row, the proposed
// column mapping, the preview and the skip rules. No reading of files here (see sheet-read.ts).
import { formatDate } from "@/lib/format";
import { isTotalLabel, readDate, readNetto, type Cell } from "./ba-readers";

export type Row = Cell[];

/** Items matched by delivery number ("Ya") or by netto alone ("Tidak"). */
export type BaMode = "reflas" | "netto";

export interface BaItemDraft {
  millId: string;
  noReflas: string;
  tanggalTimbang: Date;
  supir: string;
  noPolisi: string;
  netto: number;
}

export type MappedField = "tanggalTimbang" | "noReflas" | "supir" | "noPolisi" | "netto";
export type ColumnMapping = Partial<Record<MappedField, string>>;

export const MAPPED_FIELDS: { field: MappedField; label: string; numberModeOnly?: boolean }[] = [
  { field: "tanggalTimbang", label: "Tanggal Timbang" },
  { field: "noReflas", label: "No Reflas", numberModeOnly: true },
  { field: "supir", label: "Supir" },
  { field: "noPolisi", label: "No Polisi" },
  { field: "netto", label: "Netto (kg)" },
];

const KEYWORDS: Record<MappedField, string[]> = {
  tanggalTimbang: ["tanggal", "tgl"],
  noReflas: ["reflas", "register", "no reg", "no register"],
  supir: ["supir", "driver"],
  noPolisi: ["nopol", "no pol", "no polisi"],
  netto: ["netto", "berat timbangan", "kg", "tonase"],
};

export const HEADER_SCAN_ROWS = 30;
export const PREVIEW_ROWS = 10;

/** A cell as text: dates as dd/MM/yyyy, nothing as "". */
export function cellText(value: Cell): string {
  if (value === null || value === undefined) return "";
  if (value instanceof Date) return formatDate(value, "dd/MM/yyyy");
  return String(value);
}

const lower = (v: Cell) => cellText(v).toLowerCase();

/** The first of the first 30 rows naming a date column and a number or weight column; else row 1. */
export function findHeaderRow(rows: readonly Row[]): number {
  const scanned = Math.min(rows.length, HEADER_SCAN_ROWS);
  for (let i = 0; i < scanned; i++) {
    const cells = (rows[i] ?? []).map(lower);
    const dated = cells.some((c) => c.includes("tanggal") || c.includes("tgl"));
    const counted = cells.some((c) => ["no", "register", "netto", "berat", "kg"].some((k) => c.includes(k)));
    if (dated && counted) return i;
  }
  return 0;
}

/** The choices of "Baris Header": "Baris {n} – " and the row's cells joined, cut to 80 characters. */
export function headerRowChoices(rows: readonly Row[]): { index: number; label: string }[] {
  return rows.slice(0, HEADER_SCAN_ROWS).map((row, index) => ({
    index,
    label: `Baris ${index + 1} – ${(row ?? []).map(cellText).join(" | ").slice(0, 80)}`,
  }));
}

export interface HeaderColumn {
  /** What the mapping holds: the header's text, or "#{index}" for a column without one. */
  key: string;
  label: string;
  index: number;
}

/** The columns of the header row; the first of several equal headers is the one mapped. */
export function headerColumns(header: Row | undefined): HeaderColumn[] {
  const out: HeaderColumn[] = [];
  const seen = new Set<string>();
  (header ?? []).forEach((cell, index) => {
    const text = cellText(cell).trim();
    const key = text === "" ? `#${index}` : text;
    if (seen.has(key)) return;
    seen.add(key);
    out.push({ key, label: text === "" ? "(tanpa header)" : text, index });
  });
  return out;
}

/** For each keyword in order, the first header that holds it (any case). */
export function proposeColumn(columns: readonly HeaderColumn[], field: MappedField): string | undefined {
  for (const keyword of KEYWORDS[field]) {
    const hit = columns.find((c) => !c.key.startsWith("#") && c.key.toLowerCase().includes(keyword));
    if (hit) return hit.key;
  }
  return undefined;
}

/** The user's choices where this header has them, proposals for the rest. */
export function effectiveMapping(columns: readonly HeaderColumn[], chosen: ColumnMapping): ColumnMapping {
  const out: ColumnMapping = {};
  for (const { field } of MAPPED_FIELDS) {
    const mine = chosen[field];
    const key = mine !== undefined && columns.some((c) => c.key === mine) ? mine : proposeColumn(columns, field);
    if (key !== undefined) out[field] = key;
  }
  return out;
}

export type ImportResult = { items: BaItemDraft[] } | { error: string };

export const IMPORT_TEXT = {
  noSheet: "Pilih file dan sheet Excel terlebih dahulu.",
  noRows: "Tidak ada data pada sheet yang dipilih.",
  mappingReflas: "Minimal mapping untuk Tanggal Timbang, No Reflas, dan Netto harus diisi.",
  mappingNetto: "Minimal mapping untuk Tanggal Timbang dan Netto harus diisi.",
  noneValid: "Tidak ada baris valid yang bisa diimport dari Excel.",
  unreadable: "Excel tidak terbaca, silakan gunakan metode paste manual.",
} as const;

export interface ImportOptions {
  headerIndex: number;
  mapping: ColumnMapping;
  mode: BaMode;
  /** The BA's mill, given to every item in netto mode. */
  millId?: string;
  today?: () => Date;
}

/** The rows after the header as items, the sum rows and the rows without a weighing left out. */
export function itemsFromSheet(rows: readonly Row[] | undefined, o: ImportOptions): ImportResult {
  if (!rows) return { error: IMPORT_TEXT.noSheet };
  if (rows.length <= 1) return { error: IMPORT_TEXT.noRows };
  const columns = headerColumns(rows[o.headerIndex]);
  const at = (field: MappedField): number | undefined => columns.find((c) => c.key === o.mapping[field])?.index;
  const col = { tanggal: at("tanggalTimbang"), no: at("noReflas"), supir: at("supir"), nopol: at("noPolisi"), netto: at("netto") };
  const byNumber = o.mode === "reflas";
  if (col.tanggal === undefined || col.netto === undefined || (byNumber && col.no === undefined))
    return { error: byNumber ? IMPORT_TEXT.mappingReflas : IMPORT_TEXT.mappingNetto };

  const items: BaItemDraft[] = [];
  for (const row of rows.slice(o.headerIndex + 1)) {
    const cells = row ?? [];
    const get = (i: number | undefined): Cell => (i === undefined ? undefined : cells[i]);
    const number = byNumber ? cellText(get(col.no)).trim() : "";
    const netto = readNetto(get(col.netto));
    if (byNumber ? number === "" && netto === 0 : netto === 0) continue;
    if ((col.no !== undefined && isTotalLabel(get(col.no))) || isTotalLabel(cells[0])) continue;
    items.push({
      millId: byNumber ? "" : (o.millId ?? ""),
      noReflas: number,
      tanggalTimbang: readDate(get(col.tanggal), o.today),
      supir: cellText(get(col.supir)).trim(),
      noPolisi: cellText(get(col.nopol)).trim(),
      netto,
    });
  }
  return items.length === 0 ? { error: IMPORT_TEXT.noneValid } : { items };
}

export type PasteField = "tanggalTimbang" | "noReflas" | "supir" | "noPolisi" | "netto";
export type PasteBoxes = Record<PasteField, string>;
export const EMPTY_PASTE: PasteBoxes = { tanggalTimbang: "", noReflas: "", supir: "", noPolisi: "", netto: "" };

/** One pasted column: its lines without tabs, trimmed, the empty ones dropped. */
export function pastedLines(text: string): string[] {
  return text
    .split(/\r\n|\r|\n/)
    .map((l) => l.replace(/\t/g, "").trim())
    .filter((l) => l !== "");
}

export interface PasteOptions {
  mode: BaMode;
  /** The mill each number's delivery belongs to, where one was found. */
  millOfNumber?: ReadonlyMap<string, string>;
  /** The selected mill, else the company's only one. */
  fallbackMillId?: string;
  today?: () => Date;
}

/** Item n takes line n of every column; the longest column gives the count. */
export function itemsFromPaste(boxes: PasteBoxes, o: PasteOptions): BaItemDraft[] {
  const byNumber = o.mode === "reflas";
  const cols = {
    tanggalTimbang: pastedLines(boxes.tanggalTimbang),
    noReflas: byNumber ? pastedLines(boxes.noReflas) : [],
    supir: pastedLines(boxes.supir),
    noPolisi: pastedLines(boxes.noPolisi),
    netto: pastedLines(boxes.netto),
  };
  const count = Math.max(...Object.values(cols).map((c) => c.length));
  const items: BaItemDraft[] = [];
  for (let i = 0; i < count; i++) {
    const number = cols.noReflas[i] ?? "";
    items.push({
      millId: (byNumber ? o.millOfNumber?.get(number) : undefined) ?? o.fallbackMillId ?? "",
      noReflas: number,
      tanggalTimbang: readDate(cols.tanggalTimbang[i], o.today),
      supir: cols.supir[i] ?? "",
      noPolisi: cols.noPolisi[i] ?? "",
      netto: readNetto(cols.netto[i]),
    });
  }
  return items;
}

/** The distinct numbers of the pasted number column, for the look-up of their mills. */
export function pastedNumbers(boxes: PasteBoxes): string[] {
  return [...new Set(pastedLines(boxes.noReflas))];
}
