import type * as React from "react";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatInteger, formatNumber } from "@/lib/format";
import { cn } from "@/lib/utils";
import { readNumber } from "@/lib/numbers";
import type { NotaReflas } from "../../api/reflas";
import type { Nota } from "../../api/types";
import { notaDisplayRows, type NotaDisplayRow } from "../../lib/display-rows";
import { notaSignatureNames } from "../../lib/print-layout";
import { buildNotaPrintPages } from "../../lib/print-pages";
import { useNotaSignatory } from "../../api/signatory";

// The nota as the approver checks it: the printed page's layout in fixed sizes, one page long,
// with the rows' weights re-read from the deliveries themselves.

const MIN_ROWS = 7;
export interface PreviewRow extends NotaDisplayRow {
  rowNumber: number;
}

/** The display rows with what the deliveries say, each amount netto × price in whole rupiah. */
export function previewRows(nota: Nota, deliveries: ReadonlyMap<string, NotaReflas>): PreviewRow[] {
  return notaDisplayRows(nota.items).map((row, i) => {
    const d = row.reflasId ? deliveries.get(row.reflasId) : undefined;
    const out: PreviewRow = { ...row, rowNumber: i + 1 };
    if (d) {
      out.noReflas = d.noReflas ?? row.noReflas;
      out.tanggalReflas = d.tanggalReflas ?? row.tanggalReflas;
      out.millKode = d.millKode ?? row.millKode;
      out.supir = d.supir ?? row.supir;
      if (row.split) {
        const w = readNumber(row.split === "masak" ? d.beratMasak : d.beratMentah) || readNumber(row.netto);
        out.bruto = w;
        out.netto = w;
      } else {
        if (d.bruto !== undefined && d.bruto !== null) out.bruto = readNumber(d.bruto);
        if (typeof d.gradingPersen === "number") out.gradingPersen = d.gradingPersen;
        if (d.netto !== undefined && d.netto !== null) out.netto = readNumber(d.netto);
        out.gradingKg = Math.max(0, readNumber(out.bruto) - readNumber(out.netto));
      }
    }
    if (typeof out.harga === "number") out.jumlah = Math.round(readNumber(out.netto) * out.harga);
    return out;
  });
}

const cell = "border border-black px-1 py-0.5";
const red = "text-red-600";

export function NotaApprovalPreview({
  nota,
  rows,
  renderActions,
  highlighted,
}: {
  nota: Nota;
  rows: PreviewRow[];
  /** The row's "Aksi" cell; without it the column is left out. */
  renderActions?: (row: PreviewRow) => React.ReactNode;
  highlighted?: ReadonlySet<number>;
}) {
  const page = buildNotaPrintPages(nota, false)[0];
  const signatory = useNotaSignatory();
  const totals = rows.reduce(
    (t, r) => ({ bruto: t.bruto + readNumber(r.bruto ?? r.beratNetto), netto: t.netto + readNumber(r.netto), jumlah: t.jumlah + readNumber(r.jumlah) }),
    { bruto: 0, netto: 0, jumlah: 0 },
  );
  const checkers = notaSignatureNames(nota, signatory);
  const withActions = !!renderActions;
  const fill = Math.max(0, MIN_ROWS - rows.length);
  const lines = page?.potonganItems ?? [];
  return (
    <div
      className="mx-auto min-h-[11in] w-[8.5in] bg-white p-8 text-black"
      style={{ fontFamily: "'Times New Roman', Times, serif" }}
      data-testid="nota-approval-preview"
    >
      <div className="flex items-end justify-between">
        <div className="text-lg font-bold leading-tight">
          <div>CV. ORVI VARLO</div>
          <div>PT. DELMARA</div>
        </div>
        <table className="text-right text-xs italic">
          <tbody>
            <tr>
              <td className="pr-0 text-right">1</td>
              <td className="text-left">. KAMI TIDAK MELAYANI PEMBELIAN TBS ILEGAL</td>
            </tr>
            <tr>
              <td className="pr-0 text-right">2</td>
              <td className="text-left">. HARAP DI HITUNG KEMBALI SETIAP ADA PEMBAYARAN</td>
            </tr>
          </tbody>
        </table>
      </div>
      <div className="mt-2 font-bold">NOTA PEMBAYARAN REFLAS TBS</div>
      <div className="flex items-start justify-between text-sm font-bold">
        <table>
          <tbody>
            <tr>
              <td className="pr-2">NAMA PETANI/PENGEPUL</td>
              <td>: {nota.supplier?.nama || "-"}</td>
            </tr>
            <tr>
              <td className="pr-2">ALAMAT</td>
              <td>: {nota.supplier?.alamat || "-"}</td>
            </tr>
          </tbody>
        </table>
        <div>Tanggal Nota: {formatCalendarDay(nota.tanggalNota, "dd/MM/yyyy")}</div>
      </div>
      <table className="mt-2 w-full border-collapse text-xs">
        <thead>
          <tr className="text-center">
            {withActions && <th className={cell}>Aksi</th>}
            <th className={cell}>No</th>
            <th className={cell}>Tanggal Reflas</th>
            <th className={cell}>Driver</th>
            <th className={cell}>No.Seri</th>
            <th className={cell}>Bruto</th>
            <th className={cell}>Grad (%)</th>
            <th className={cn(cell, red)}>Grad (Kg)</th>
            <th className={cn(cell, red)}>Netto</th>
            <th className={cell}>PKS</th>
            <th className={cell}>Harga/Kg</th>
            <th className={cn(cell, red)}>Jumlah (Rp)</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => {
            const marked = highlighted?.has(r.rowNumber);
            return (
              <tr key={r.id} className={cn(marked && "bg-red-100")} data-testid="preview-row">
                {withActions && <td className={cn(cell, "whitespace-nowrap")}>{renderActions(r)}</td>}
                <td className={cn(cell, marked && "font-bold text-red-600")}>{r.rowNumber}</td>
                <td className={cn(cell, "text-center")}>{formatCalendarDay(r.tanggalReflas, "dd/MM/yy")}</td>
                <td className={cell}>{r.supir || "-"}</td>
                <td className={cn(cell, "text-center")}>{r.noReflas || "-"}</td>
                <td className={cn(cell, "text-right")}>{formatInteger(readNumber(r.bruto ?? r.beratNetto))}</td>
                <td className={cn(cell, "text-center")}>{typeof r.gradingPersen === "number" ? `${r.gradingPersen.toFixed(1)}%` : "-"}</td>
                <td className={cn(cell, red, "text-right")}>{formatInteger(readNumber(r.gradingKg))}</td>
                <td className={cn(cell, red, "text-right")}>{formatInteger(readNumber(r.netto))}</td>
                <td className={cn(cell, "text-center")}>{r.millKode || "-"}</td>
                <td className={cn(cell, "text-right")}>{formatNumber(readNumber(r.harga))}</td>
                <td className={cn(cell, red, "text-right")}>{formatInteger(readNumber(r.jumlah))}</td>
              </tr>
            );
          })}
          {Array.from({ length: fill }, (_, i) => (
            <tr key={`empty-${i}`}>
              {Array.from({ length: withActions ? 12 : 11 }, (_, j) => (
                <td key={j} className={cn(cell, "h-5")} />
              ))}
            </tr>
          ))}
          <tr className="font-bold">
            <td className={cn(cell, "text-center")} colSpan={withActions ? 5 : 4}>
              JUMLAH TOTAL
            </td>
            <td className={cn(cell, "text-right")}>{formatInteger(totals.bruto)}</td>
            <td className={cell} />
            <td className={cell} />
            <td className={cn(cell, red, "text-right")}>{formatInteger(totals.netto)}</td>
            <td className={cell} />
            <td className={cell} />
            <td className={cn(cell, red, "text-right")}>{formatInteger(totals.jumlah)}</td>
          </tr>
          {lines.map((p, i) => (
            <tr key={`pot-${i}`}>
              {i === 0 && (
                <td className={cn(cell, "text-center align-middle")} colSpan={withActions ? 4 : 3} rowSpan={lines.length}>
                  Potongan
                </td>
              )}
              <td className={cell} colSpan={7}>
                {p.jenisPotongan ? `${i + 1}. ${p.jenisPotongan}` : `${i + 1}.`}
              </td>
              <td className={cn(cell, "text-right")}>{i === lines.length - 1 ? formatNumber(p.nominal) : formatInteger(p.nominal)}</td>
            </tr>
          ))}
          <tr className="font-bold">
            <td className={cn(cell, "text-center")} colSpan={withActions ? 11 : 10}>
              JUMLAH SISA DI BAYAR (<span className={cn(page?.metodeBayar === "transfer" && "line-through")}>Tunai</span> /
              <span className={cn(page?.metodeBayar === "cash" && "line-through")}>Transfer</span>)
            </td>
            <td className={cn(cell, red, "text-right")}>{formatInteger(page?.displayJumlahBersih ?? 0)}</td>
          </tr>
        </tbody>
      </table>
      <table className="mt-4 w-full text-center text-sm">
        <tbody>
          <tr className="font-bold">
            <td className="h-20 align-top" colSpan={3}>
              Hormat kami,
            </td>
            <td className="align-top" colSpan={2}>
              Diterima oleh
            </td>
            <td className="align-top" colSpan={4}>
              Diperiksa oleh
            </td>
            <td className="align-top" colSpan={2}>
              Dibuat oleh
            </td>
          </tr>
          <tr>
            <td colSpan={3}>{signatory}</td>
            <td colSpan={2}>....................</td>
            <td colSpan={2}>{checkers.firstApprover}</td>
            <td colSpan={2}>{checkers.secondApprover}</td>
            <td colSpan={2}>{nota.createdByNama || "-"}</td>
          </tr>
        </tbody>
      </table>
    </div>
  );
}
