// Font sizes of the printed nota, in points, one per part of the page. The defaults are the
// layout the business prints today; the preview lets the user adjust them for one session.

export const notaPrintFontDefaults = {
  companyName1: 12,
  companyName2: 11,
  warnings: 10,
  titleNota: 10,
  supplierInfo: 10,
  tanggalNota: 11,
  tableHeader: 12,
  tableBodyNo: 10,
  tableBodyTanggal: 12,
  tableBodyDriver: 10,
  tableBodyNoSeri: 10,
  tableBodyBruto: 12,
  tableBodyGradPct: 12,
  tableBodyGradKg: 12,
  tableBodyNetto: 12,
  tableBodyPks: 10,
  tableBodyHarga: 12,
  tableBodyJumlah: 12,
  tableEmptyCell: 10,
  totalLabel: 10,
  totalValue: 12,
  potonganLabel: 10,
  potonganValue: 10,
  potonganNominal: 12,
  sisaDibayarLabel: 12,
  sisaDibayarValue: 12,
  signatureTable: 10,
} as const;

export type NotaPrintFontKey = keyof typeof notaPrintFontDefaults;
export type NotaPrintFonts = Record<NotaPrintFontKey, number>;

export const NOTA_PRINT_FONT_MIN = 6;
export const NOTA_PRINT_FONT_MAX = 24;

export const NOTA_COMPANY_NAME_1 = "CV. ORVI VARLO";
export const NOTA_COMPANY_NAME_2 = "PT. DELMARA";

const shortened = (text: string, max = 12): string => (text.length > max ? `${text.slice(0, max - 1)}…` : text);

export const notaPrintFontLabels: Readonly<Record<NotaPrintFontKey, string>> = {
  companyName1: `Company name 1 (${NOTA_COMPANY_NAME_1})`,
  companyName2: `Company name 2 (${shortened(NOTA_COMPANY_NAME_2, 8)})`,
  warnings: "Warnings (1. 2.)",
  titleNota: "Title (NOTA PEMBAYARAN REFLAS TBS)",
  supplierInfo: "Relasi name & alamat",
  tanggalNota: "Tanggal Nota",
  tableHeader: "Table header (No, Tanggal Reflas, …)",
  tableBodyNo: "No",
  tableBodyTanggal: "Tanggal Reflas",
  tableBodyDriver: "Driver",
  tableBodyNoSeri: "No.Seri",
  tableBodyBruto: "Bruto",
  tableBodyGradPct: "Grad (%)",
  tableBodyGradKg: "Grad (Kg)",
  tableBodyNetto: "Netto",
  tableBodyPks: "P K S",
  tableBodyHarga: "Harga/Kg",
  tableBodyJumlah: "Jumlah (Rp)",
  tableEmptyCell: "Empty row cells",
  totalLabel: "JUMLAH TOTAL (label)",
  totalValue: "JUMLAH TOTAL (values)",
  potonganLabel: "Potongan (label)",
  potonganValue: "Potongan (value text)",
  potonganNominal: "Potongan (nominal)",
  sisaDibayarLabel: "JUMLAH SISA DI BAYAR (label)",
  sisaDibayarValue: "JUMLAH SISA DI BAYAR (value)",
  signatureTable: "Signature labels & names",
};

const keys = Object.keys(notaPrintFontDefaults) as NotaPrintFontKey[];
const span = (from: NotaPrintFontKey, to: NotaPrintFontKey): NotaPrintFontKey[] =>
  keys.slice(keys.indexOf(from), keys.indexOf(to) + 1);

export const notaPrintFontGroups: ReadonlyArray<{ title: string; keys: NotaPrintFontKey[] }> = [
  { title: "Header", keys: span("companyName1", "tanggalNota") },
  { title: "Table header", keys: ["tableHeader"] },
  { title: "Table body (per column)", keys: span("tableBodyNo", "tableEmptyCell") },
  { title: "Totals & potongan", keys: span("totalLabel", "sisaDibayarValue") },
  { title: "Footer", keys: ["signatureTable"] },
];

/** The size typed into the font panel, or null when it is not a number in range. */
export function parseFontSize(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) && n >= NOTA_PRINT_FONT_MIN && n <= NOTA_PRINT_FONT_MAX ? n : null;
}
