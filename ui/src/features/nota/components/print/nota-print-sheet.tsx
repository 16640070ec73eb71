import type * as React from "react";
import { cn } from "@/lib/utils";
import type { Nota } from "../../api/types";
import { notaDisplayRows } from "../../lib/display-rows";
import { NOTA_COMPANY_NAME_1, NOTA_COMPANY_NAME_2, notaPrintFontDefaults, type NotaPrintFontKey, type NotaPrintFonts } from "../../lib/print-fonts";
import {
  NOTA_MIN_TABLE_ROWS,
  NOTA_PRINT_TITLE,
  NOTA_PRINT_WARNINGS,
  NOTA_RED_COLUMNS,
  NOTA_SIGNATORY_DEFAULT,
  NOTA_TABLE_HEADERS,
  notaAmountText,
  notaRowCells,
  notaSignatureNames,
  notaSupplierAlamat,
  notaSupplierName,
  notaTanggalText,
  notaTotalCells,
  potonganLineAmount,
  potonganLineText,
  startsPrintedPage,
  struckMethod,
  type NotaRowCells,
} from "../../lib/print-layout";
import type { NotaPrintPage } from "../../lib/print-pages";

// The paper receipt as one page 8.5 inches wide. The print procedure copies this element as it
// is, so everything that must print lives here, with sizes in points.

export interface NotaPrintSheetProps {
  nota: Nota;
  page: NotaPrintPage;
  fonts?: NotaPrintFonts;
  /** Bruto and netto in bold. */
  boldAngka?: boolean;
  signatory?: string;
  ref?: React.Ref<HTMLDivElement>;
}

export const NOTA_PRINT_FONT_FAMILY = '"Times New Roman", "Liberation Serif", Times, serif';

// Column widths follow the spreadsheet's columns B to L, with room taken from "No.Seri" so that
// dates and mill codes stay on one line at their print sizes.
const COLUMN_WIDTHS = [4.29, 11.5, 11.43, 16, 10.86, 8.86, 8.43, 11.71, 10.5, 14, 15];
const COLUMN_TOTAL = COLUMN_WIDTHS.reduce((a, b) => a + b, 0);

type Align = "left" | "center" | "right";
// Figures, dates and codes never wrap; names and delivery numbers may.
const BODY: ReadonlyArray<{ key: keyof NotaRowCells; font: NotaPrintFontKey; align: Align; bold?: boolean; wrap?: boolean }> = [
  { key: "no", font: "tableBodyNo", align: "left" },
  { key: "tanggal", font: "tableBodyTanggal", align: "center" },
  { key: "driver", font: "tableBodyDriver", align: "left", wrap: true },
  { key: "noSeri", font: "tableBodyNoSeri", align: "center", wrap: true },
  { key: "bruto", font: "tableBodyBruto", align: "right", bold: true },
  { key: "gradPct", font: "tableBodyGradPct", align: "center" },
  { key: "gradKg", font: "tableBodyGradKg", align: "right" },
  { key: "netto", font: "tableBodyNetto", align: "right", bold: true },
  { key: "pks", font: "tableBodyPks", align: "center" },
  { key: "harga", font: "tableBodyHarga", align: "right" },
  { key: "jumlah", font: "tableBodyJumlah", align: "right" },
];

const cell = "nota-cell-border border border-black px-[3px] py-0.5 align-middle";
const red = (column: number) => (NOTA_RED_COLUMNS.has(column) ? "text-red-600" : undefined);
// A column of no width before column 1: it keeps rows whose first cell spans several columns
// aligned with the others when a printed page breaks.
const Spacer = () => <td className="nota-spacer" style={{ width: 0, padding: 0, border: "none" }} />;

export function NotaPrintSheet({ nota, page, fonts = notaPrintFontDefaults, boldAngka = false, signatory = NOTA_SIGNATORY_DEFAULT, ref }: NotaPrintSheetProps) {
  const pt = (key: NotaPrintFontKey): React.CSSProperties => ({ fontSize: `${fonts[key]}pt` });
  const rows = notaDisplayRows(nota.items);
  const totals = notaTotalCells(rows);
  const lines = page.potonganItems;
  const struck = struckMethod(page);
  const names = notaSignatureNames(nota, signatory);
  const method = (label: "Tunai" | "Transfer") => (struck === label ? <s>{label}</s> : label);

  return (
    <div
      ref={ref}
      className="nota-excel-preview-content box-border bg-white text-black"
      style={{ width: "8.5in", minHeight: "11in", padding: "2rem", fontFamily: NOTA_PRINT_FONT_FAMILY, lineHeight: 1.25 }}
      data-testid="nota-print-sheet"
    >
      <div className="flex items-end justify-between gap-4">
        <div className="font-bold">
          <div style={pt("companyName1")}>{NOTA_COMPANY_NAME_1}</div>
          <div style={pt("companyName2")}>{NOTA_COMPANY_NAME_2}</div>
        </div>
        <table className="italic" style={pt("warnings")}>
          <tbody>
            {NOTA_PRINT_WARNINGS.map((w, i) => (
              <tr key={w}>
                <td className="w-4 pr-0 text-right align-top">{i + 1}</td>
                <td className="text-left">. {w}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      <div className="mt-2 font-bold" style={pt("titleNota")}>
        {NOTA_PRINT_TITLE}
      </div>

      <div className="mt-1 flex items-end justify-between gap-4 font-bold">
        <table style={pt("supplierInfo")}>
          <tbody>
            <tr>
              <td className="pr-2">NAMA PETANI/PENGEPUL</td>
              <td>: {notaSupplierName(nota)}</td>
            </tr>
            <tr>
              <td className="pr-2">ALAMAT</td>
              <td>: {notaSupplierAlamat(nota)}</td>
            </tr>
          </tbody>
        </table>
        <div style={pt("tanggalNota")}>Tanggal Nota: {notaTanggalText(nota)}</div>
      </div>

      <table className="nota-reflas-table mt-2 w-full border-collapse" style={{ tableLayout: "fixed" }}>
        <colgroup>
          <col style={{ width: 0 }} />
          {COLUMN_WIDTHS.map((w, i) => (
            <col key={i} style={{ width: `${(w / COLUMN_TOTAL) * 100}%` }} />
          ))}
        </colgroup>
        <thead>
          <tr style={pt("tableHeader")}>
            <Spacer />
            {NOTA_TABLE_HEADERS.map((parts, i) => (
              <th key={i} className={cn(cell, "text-center font-normal", red(i + 1))}>
                {parts[0]}
                {parts[1] !== undefined && (
                  <>
                    <br />
                    {parts[1]}
                  </>
                )}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => {
            const c = notaRowCells(row, i);
            return (
              <tr key={row.id} className={cn("nota-item-row", startsPrintedPage(i) && "page-break-before")}>
                <Spacer />
                {BODY.map((col, j) => (
                  <td
                    key={col.key}
                    className={cn(cell, red(j + 1), !col.wrap && "whitespace-nowrap", col.bold && boldAngka && "font-bold")}
                    style={{ ...pt(col.font), textAlign: col.align }}
                  >
                    {c[col.key]}
                  </td>
                ))}
              </tr>
            );
          })}
          {Array.from({ length: Math.max(0, NOTA_MIN_TABLE_ROWS - rows.length) }, (_, i) => (
            <tr key={`empty-${i}`} className="nota-item-row" style={pt("tableEmptyCell")}>
              <Spacer />
              {BODY.map((col) => (
                <td key={col.key} className={cell}>
                  &nbsp;
                </td>
              ))}
            </tr>
          ))}
          <tr className="nota-item-row font-bold">
            <Spacer />
            <td colSpan={4} className={cn(cell, "text-center")} style={pt("totalLabel")}>
              JUMLAH TOTAL
            </td>
            <td className={cn(cell, "text-right")} style={pt("totalValue")}>
              {totals.bruto}
            </td>
            <td className={cell} />
            <td className={cell} />
            <td className={cn(cell, "text-right text-red-600")} style={pt("totalValue")}>
              {totals.netto}
            </td>
            <td className={cell} />
            <td className={cell} />
            <td className={cn(cell, "text-right text-red-600")} style={pt("totalValue")}>
              {totals.jumlah}
            </td>
          </tr>
          {lines.map((line, i) => (
            <tr key={`potongan-${i}`} className="nota-item-row">
              <Spacer />
              {i === 0 && (
                <td colSpan={3} rowSpan={lines.length} className={cn(cell, "text-center")} style={pt("potonganLabel")}>
                  Potongan
                </td>
              )}
              <td colSpan={7} className={cell} style={pt("potonganValue")}>
                {potonganLineText(line, i)}
              </td>
              <td className={cn(cell, "text-right")} style={pt("potonganNominal")}>
                {potonganLineAmount(line, i, lines.length)}
              </td>
            </tr>
          ))}
          <tr className="nota-item-row font-bold">
            <Spacer />
            <td colSpan={10} className={cn(cell, "text-center")} style={pt("sisaDibayarLabel")} data-testid="nota-sisa-label">
              JUMLAH SISA DI BAYAR ({method("Tunai")} / {method("Transfer")})
            </td>
            <td className={cn(cell, "text-right text-red-600")} style={pt("sisaDibayarValue")} data-testid="nota-sisa-value">
              {notaAmountText(page.displayJumlahBersih)}
            </td>
          </tr>
        </tbody>
      </table>

      <table className="mt-4 w-full border-collapse text-center" style={{ ...pt("signatureTable"), tableLayout: "fixed" }}>
        <colgroup>
          {Array.from({ length: 11 }, (_, i) => (
            <col key={i} />
          ))}
        </colgroup>
        <tbody>
          <tr className="font-bold">
            <td colSpan={3} className="pb-14 align-top">
              Hormat kami,
            </td>
            <td colSpan={2} className="pb-14 align-top">
              Diterima oleh
            </td>
            <td colSpan={4} className="pb-14 align-top">
              Diperiksa oleh
            </td>
            <td colSpan={2} className="pb-14 align-top">
              Dibuat oleh
            </td>
          </tr>
          <tr data-testid="nota-signature-names">
            <td colSpan={3}>{names.signatory}</td>
            <td colSpan={2}>{names.receiver}</td>
            <td colSpan={2}>{names.firstApprover}</td>
            <td colSpan={2}>{names.secondApprover}</td>
            <td colSpan={2}>{names.creator}</td>
          </tr>
        </tbody>
      </table>
    </div>
  );
}
