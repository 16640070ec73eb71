import { useQuery } from "@tanstack/react-query";
import { FileDownIcon, FileSpreadsheetIcon, PrinterIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { saveExportedFile } from "@/lib/export";
import { formatCurrency, formatNumber } from "@/lib/format";
import { toast } from "@/lib/toast";
import { notifyDesktop, printPage } from "../../api/window-print";
import { beritaAcaraKeys, beritaAcaraService, type BeritaAcara } from "@/entities/berita-acara/api";
import { perusahaanApi } from "@/entities/perusahaan/api";
import {
  buildCoretaxWorkbook,
  buildFakturPdf,
  buildInvoicePdf,
  companyName,
  coretaxName,
  fakturPdfName,
  invoiceNumber,
  invoicePdfName,
  LETTERHEAD,
  millLine,
  periodLine,
  previewItems,
  today,
} from "../../lib/invoice-preview";

async function exportPdfs(ba: BeritaAcara, company: string) {
  let invoice: ArrayBuffer;
  let faktur: ArrayBuffer;
  try {
    const { jsPDF } = await import("jspdf");
    invoice = buildInvoicePdf(jsPDF, ba, company).output("arraybuffer");
    faktur = buildFakturPdf(jsPDF, ba).output("arraybuffer");
  } catch (error) {
    console.error("[REKON-Ba] Gagal generate PDF invoice/faktur:", error);
    toast.error("Gagal generate PDF Invoice/Faktur Pajak");
    return;
  }
  const first = await saveExportedFile(invoice, invoicePdfName(ba), "pdf");
  const second = await saveExportedFile(faktur, fakturPdfName(ba), "pdf");
  if (first && second) void notifyDesktop("Export PDF berhasil", "File Invoice & Faktur Pajak berhasil disimpan.");
}

async function exportCoretax(ba: BeritaAcara, company: string) {
  let bytes: ArrayBuffer;
  try {
    const ExcelJS = await import("exceljs");
    bytes = (await buildCoretaxWorkbook(ExcelJS.Workbook, ba, company).xlsx.writeBuffer()) as ArrayBuffer;
  } catch {
    return;
  }
  if (await saveExportedFile(bytes, coretaxName(ba), "xlsx")) void notifyDesktop("Export Excel berhasil", "File Faktur Pajak (Coretax) berhasil didownload.");
}

/** The invoice of one BA as a printable sheet, with its PDF and (for Coretax) spreadsheet exports. */
export function InvoicePreviewPage({ baId, faktur }: { baId: string | undefined; faktur: boolean }) {
  const q = useQuery({ queryKey: beritaAcaraKeys.one(baId ?? ""), queryFn: () => beritaAcaraService.getBeritaAcaraById(baId ?? ""), staleTime: 30_000, enabled: !!baId && baId.trim() !== "" });
  const ba = q.data;
  const pt = useQuery({ queryKey: ["perusahaan", "detail", ba?.ptId], queryFn: () => perusahaanApi.byId(ba?.ptId as string, false), staleTime: 30_000, enabled: !!ba?.ptId });
  if (!baId || baId.trim() === "") return <p className="p-6">ID Berita Acara tidak ditemukan.</p>;
  if (q.isLoading) return <p className="p-6">Memuat data BA...</p>;
  if (!ba) return <p className="p-6">Berita acara tidak ditemukan atau gagal dimuat.</p>;
  const company = companyName(ba, pt.data?.nama);

  return (
    <div className="space-y-4 p-4 print:p-0">
      <div className="flex flex-wrap items-start justify-between gap-3 print:hidden">
        <div>
          <h1 className="text-2xl font-bold">{faktur ? "Faktur Pajak (Coretax)" : "Preview Invoice & Faktur Pajak"}</h1>
          <p className="text-sm text-muted-foreground">
            {faktur ? "Gunakan data di bawah untuk input di Coretax. Setelah e-Faktur dibuat, import nomor dan file e-Faktur di rekonsiliasi." : "Tinjau layout invoice & faktur pajak sebelum export PDF atau print."}
          </p>
        </div>
        <div className="flex gap-2">
          {faktur && (
            <Button variant="outline" onClick={() => void exportCoretax(ba, company)}>
              <FileSpreadsheetIcon className="size-4" />
              Export Excel (untuk Coretax)
            </Button>
          )}
          <Button variant="outline" onClick={() => void exportPdfs(ba, company)}>
            <FileDownIcon className="size-4" />
            Export PDF
          </Button>
          <Button onClick={printPage}>
            <PrinterIcon className="size-4" />
            Print (via PDF)
          </Button>
        </div>
      </div>
      <InvoiceFakturSheet ba={ba} company={company} />
    </div>
  );
}

const cell = "border border-black px-2 py-1";

function InvoiceFakturSheet({ ba, company }: { ba: BeritaAcara; company: string }) {
  const items = previewItems(ba);
  const header: [string, string][] = [
    ["No. Invoice", invoiceNumber(ba)],
    ["Tanggal", today()],
    ["PT", company],
    ["Mill", millLine(ba)],
    ["Periode", periodLine(ba)],
  ];
  return (
    <div className="mx-auto max-w-[210mm] bg-white p-8 text-black shadow print:shadow-none" style={{ fontFamily: '"Times New Roman", Times, serif' }} data-testid="invoice-sheet">
      <div className="text-[14pt] font-bold">{LETTERHEAD[0]}</div>
      <div className="text-[14pt] font-bold">{LETTERHEAD[1]}</div>
      <div className="text-[12pt] font-bold">{LETTERHEAD[2]}</div>
      <div className="mt-2 text-[12pt] font-bold">INVOICE & FAKTUR PAJAK</div>
      <table className="mt-3 text-[12pt] font-bold">
        <tbody>
          {header.map(([k, v]) => (
            <tr key={k}>
              <td className="pr-4">{k}</td>
              <td>: {v}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {items.length > 0 && (
        <>
          <div className="mt-4 font-bold">Rincian</div>
          <table className="mt-1 w-full border-collapse text-[11pt]">
            <thead>
              <tr>
                {["No", "No Reflas", "Netto (kg)", "Harga Kontrak (Rp)", "DPP (Rp)"].map((h) => (
                  <th key={h} className={cell}>
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {items.map((it, i) => (
                <tr key={it.id ?? i}>
                  <td className={cell}>{i + 1}</td>
                  <td className={cell}>{it.noReflas}</td>
                  <td className={`${cell} text-right`}>{typeof it.netto === "number" ? formatNumber(it.netto) : String(it.netto ?? "")}</td>
                  <td className={`${cell} text-right`}>{formatCurrency(it.hargaKontrak, "-")}</td>
                  <td className={`${cell} text-right`}>{formatCurrency(it.dpp, "-")}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
      <table className="mt-4 w-full border-collapse text-[12pt]">
        <thead>
          <tr>
            <th className={`${cell} text-left`}>Keterangan</th>
            <th className={`${cell} text-right`}>Nilai (Rp)</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td className={cell}>Total Netto</td>
            <td className={`${cell} text-right`}>{formatNumber(typeof ba.totalNetto === "number" ? ba.totalNetto : 0)} kg</td>
          </tr>
          <tr>
            <td className={cell}>DPP</td>
            <td className={`${cell} text-right`}>{formatCurrency(ba.dpp, "-")}</td>
          </tr>
          <tr>
            <td className={cell}>PPN (11%)</td>
            <td className={`${cell} text-right`}>{formatCurrency(ba.ppn, "-")}</td>
          </tr>
          <tr>
            <td className={cell}>PPH (0,25%)</td>
            <td className={`${cell} text-right`}>{formatCurrency(ba.pph, "-")}</td>
          </tr>
          <tr className="font-bold">
            <td className={cell}>Total Tagihan</td>
            <td className={`${cell} text-right`}>{formatCurrency(ba.totalTagihan, "-")}</td>
          </tr>
        </tbody>
      </table>
      <div className="mt-10 grid grid-cols-3 text-center">
        {["Hormat kami,", "Diterima oleh,", "Dibuat oleh,"].map((s) => (
          <div key={s}>
            <div>{s}</div>
            <div className="mt-12">____________________</div>
          </div>
        ))}
      </div>
    </div>
  );
}
