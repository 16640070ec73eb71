import type { ListColumn } from "@/components/list/list-table";
import { StatusBadge } from "@/components/form/status-badge";
import { Badge } from "@/components/ui/badge";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatInteger } from "@/lib/format";
import type { Reflas } from "@/entities/reflas/api";
import { hasPhoto, isBrondolanKind, isTbsKind, jenisLabel, sudah } from "../../lib/reflas-list-rules";

const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const weight = (v: unknown) => (isNum(v) ? formatInteger(v) : "-");
const positiveMoney = (v: unknown) => (isNum(v) && v > 0 ? formatCurrency(v) : "-");
const dash = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : "-");

function Stacked({ top, bottom }: { top: string; bottom: string }) {
  return (
    <div className="leading-tight whitespace-nowrap">
      <div>{top}</div>
      <div className="text-xs text-muted-foreground">{bottom}</div>
    </div>
  );
}

function baPeriode(r: Reflas): string {
  const ba = r.beritaAcara;
  if (!ba?.periodeAwal || !ba.periodeAkhir) return "-";
  return `${formatCalendarDay(ba.periodeAwal, "dd MMM")} - ${formatCalendarDay(ba.periodeAkhir, "dd MMM yyyy")}`;
}

export function reflasColumns(onPhoto: (r: Reflas) => void): ListColumn<Reflas>[] {
  const nowrap = "whitespace-nowrap";
  const right = "text-right whitespace-nowrap";
  return [
    { header: "No Reflas", cell: (r) => <span className="font-medium">{dash(r.noReflas)}</span>, className: nowrap },
    { header: "Relasi", cell: (r) => dash(r.supplierNama), className: nowrap },
    { header: "Nama Supir", cell: (r) => dash(r.supir), className: nowrap },
    { header: "Tanggal", cell: (r) => formatCalendarDay(r.tanggalReflas), className: nowrap },
    { header: "Bruto (kg)", cell: (r) => weight(isNum(r.bruto) ? r.bruto : r.beratNetto), className: right },
    { header: "Grading (%)", cell: (r) => (isNum(r.gradingPersen) ? `${r.gradingPersen.toFixed(1)}%` : "-"), className: right },
    { header: "Grading (kg)", cell: (r) => weight(r.gradingKg), className: right },
    { header: "Netto (kg)", cell: (r) => weight(r.netto), className: right },
    { header: "Mill", cell: (r) => <Stacked top={dash(r.millNama)} bottom={dash(r.millKode)} /> },
    { header: "Nilai", cell: (r) => formatCurrency(r.nilaiReflas, "-"), className: right },
    { header: "Jenis", cell: (r) => <Badge variant="outline">{jenisLabel(r)}</Badge> },
    { header: "PT", cell: (r) => dash(r.ptNama), className: nowrap },
    { header: "Harga Kontrak", cell: (r) => formatCurrency(r.hargaKontrakMill, "-"), className: right },
    { header: "Harga TBS", cell: (r) => (isTbsKind(r) ? positiveMoney(r.hargaTbs) : "-"), className: right },
    { header: "Harga Brondolan", cell: (r) => (isBrondolanKind(r) ? positiveMoney(r.hargaBrondolan) : "-"), className: right },
    { header: "Harga Berat Mentah", cell: (r) => positiveMoney(r.hargaBeratMentah), className: right },
    { header: "Berat Mentah (kg)", cell: (r) => weight(r.beratMentah), className: right },
    { header: "Berat Masak (kg)", cell: (r) => weight(r.beratMasak), className: right },
    { header: "Status", cell: (r) => <StatusBadge of="reflas" status={r.status} /> },
    {
      header: "Foto",
      cell: (r) =>
        hasPhoto(r) ? (
          <button type="button" onClick={() => onPhoto(r)} aria-label={`Lihat foto ${r.noReflas}`}>
            <Badge className="border-transparent bg-emerald-600 text-white">Ada</Badge>
          </button>
        ) : (
          <Badge className="border-transparent bg-amber-500 text-white">Belum</Badge>
        ),
    },
    { header: "Rekonsiliasi", cell: (r) => sudah(r.isRekonsiliasi) },
    { header: "No Nota", cell: (r) => dash(r.nota?.noNota), className: nowrap },
    { header: "Tanggal Nota", cell: (r) => formatCalendarDay(r.nota?.tanggalNota), className: nowrap },
    { header: "Input By", cell: (r) => dash(r.createdByNama), className: nowrap },
    { header: "Diupdate oleh", cell: (r) => dash(r.updatedByNama), className: nowrap },
    { header: "BA Periode", cell: baPeriode, className: nowrap },
    { header: "BA Status", cell: (r) => (r.beritaAcara ? <StatusBadge of="rekonsiliasi" status={r.beritaAcara.statusRekonsiliasi} /> : "-") },
    {
      header: "Invoice",
      cell: (r) => (r.invoice?.noInvoice ? <Stacked top={r.invoice.noInvoice} bottom={formatCalendarDay(r.invoice.tanggalInvoice)} /> : "-"),
    },
    { header: "Invoice Status", cell: (r) => (r.invoice ? <StatusBadge of="invoice" status={r.invoice.status} /> : "-") },
    { header: "Bayar Mill", cell: (r) => sudah(r.paidByMill) },
    { header: "Bayar Relasi", cell: (r) => sudah(r.paidToSupplier) },
  ];
}
