import { ImageIcon } from "lucide-react";
import type * as React from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { useKasMutations } from "../hooks/use-kas-mutations";
import {
  ASAL_NON_TBS,
  cellText,
  DASH,
  formatLaporanAmount,
  isDefaultRealisasi,
  rowNo,
  type LaporanFigures,
  type LaporanRow,
} from "../lib/laporan-harian";

// The day's report as cards: one table per kind of movement, then the cash summary with the
// realisations.

interface Column {
  label: string;
  amount?: boolean;
}

function ReportTable({ columns, rows, testId }: { columns: Column[]; rows: React.ReactNode[][]; testId: string }) {
  return (
    <Table data-testid={testId}>
      <TableHeader>
        <TableRow>
          {columns.map((c) => (
            <TableHead key={c.label} className={cn(c.amount && "text-right")}>
              {c.label}
            </TableHead>
          ))}
        </TableRow>
      </TableHeader>
      <TableBody>
        {(rows.length === 0 ? [columns.map(() => DASH)] : rows).map((cells, i) => (
          <TableRow key={i}>
            {cells.map((cell, j) => (
              <TableCell key={j} className={cn("whitespace-normal", columns[j]?.amount && "text-right tabular-nums")}>
                {cell}
              </TableCell>
            ))}
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}

function TotalLine({ label, value, testId }: { label: string; value: number; testId: string }) {
  return (
    <div className="mt-2 text-right text-sm font-semibold" data-testid={testId}>
      {label}
      <span className="tabular-nums">{formatLaporanAmount(value)}</span>
    </div>
  );
}

function ReportCard({ title, description, children }: { title: string; description?: React.ReactNode; children: React.ReactNode }) {
  return (
    <Card className="break-inside-avoid">
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {description && <CardDescription>{description}</CardDescription>}
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

type OpenBukti = (src: string) => void;

function Bukti({ src, open }: { src: unknown; open: OpenBukti }) {
  if (typeof src !== "string" || src.trim() === "") return <>{DASH}</>;
  return (
    <Button variant="ghost" size="icon-sm" aria-label="Lihat bukti" title="Lihat bukti" onClick={() => open(src)} data-testid="bukti-button">
      <ImageIcon />
    </Button>
  );
}

function WithTitipan({ keterangan, titipan }: { keterangan: unknown; titipan: unknown }) {
  return (
    <>
      {cellText(keterangan)}
      {typeof titipan === "string" && titipan.trim() !== "" && <div className="text-xs text-amber-600">{titipan}</div>}
    </>
  );
}

const amt = (v: unknown) => formatLaporanAmount(v);

function SummaryLine({ label, value, strong, testId }: { label: string; value: number; strong?: boolean; testId?: string }) {
  return (
    <div className={cn("flex justify-between gap-4 text-sm", strong && "font-semibold")}>
      <span>{label}</span>
      <span className="tabular-nums" data-testid={testId}>
        {amt(value)}
      </span>
    </div>
  );
}

function RealisasiTable({ rows }: { rows: LaporanRow[] }) {
  const { updateRealisasiMutation: update } = useKasMutations();
  return (
    <div className="space-y-2 pt-2" data-testid="realisasi-detail">
      <div className="text-sm font-semibold">Detail Realisasi per Kategori</div>
      <ReportTable
        testId="realisasi-table"
        columns={[{ label: "Kategori" }, { label: "Jenis" }, { label: "Nilai", amount: true }, { label: "Ignore Koreksi" }, { label: "Keterangan" }]}
        rows={rows.map((r) => {
          const designated = isDefaultRealisasi(r);
          const selisih = typeof r.selisih === "number" ? r.selisih : 0;
          return [
            cellText(r.kategoriNama),
            designated ? "Selisih" : "Terpakai",
            amt(designated ? selisih : Math.abs(selisih)),
            designated && typeof r.id === "string" ? (
              <Checkbox
                checked={r.ignoreKoreksi === true}
                disabled={update.isPending}
                aria-label={`Ignore Koreksi ${cellText(r.kategoriNama)}`}
                data-testid="ignore-koreksi"
                onCheckedChange={(c) => update.mutate({ id: r.id as string, ignoreKoreksi: c === true, modalNyata: null, keterangan: null })}
              />
            ) : (
              "-"
            ),
            typeof r.keterangan === "string" && r.keterangan !== "" ? r.keterangan : "-",
          ];
        })}
      />
      <p className="text-xs text-muted-foreground">
        &quot;Ignore Koreksi&quot; hanya berlaku untuk kas utama (kategori default). Kategori non-default ditampilkan sebagai nominal terpakai.
      </p>
    </div>
  );
}

export function LaporanHarianCards({ f, resetTime, openBukti }: { f: LaporanFigures; resetTime: string; openBukti: OpenBukti }) {
  return (
    <div className="space-y-4" data-testid="laporan-cards">
      <ReportCard
        title="DANA MASUK"
        description={
          <>
            Modal yang masuk dari bank (Ambil Modal) dan lanjutan dana dari tutup buku sebelumnya.
            <span className="mt-1 block text-xs" data-testid="reset-note">
              {`Tutup buku berjalan otomatis tiap hari jam ${resetTime}. Sebelum jam itu, hari kemarin belum ditutup — jadi "Lanjutan Modal" di sini masih dari tutup buku terakhir. Setelah jam ${resetTime}, refresh untuk lihat lanjutan dari hari kemarin.`}
            </span>
          </>
        }
      >
        <ReportTable
          testId="dana-masuk"
          columns={[{ label: "TANGGAL" }, { label: "ASAL DANA" }, { label: "JUMLAH", amount: true }, { label: "KETERANGAN" }, { label: "BUKTI" }]}
          rows={f.danaMasuk.map((r) => [cellText(r.tanggal), cellText(r.asalDana), amt(r.jumlah), cellText(r.keterangan), <Bukti src={r.buktiFile} open={openBukti} />])}
        />
        <TotalLine label="JUMLAH MASUK: " value={f.jumlahMasuk} testId="jumlah-masuk" />
        {f.masukHasNonTbs && (
          <p className="mt-1 text-right text-xs text-muted-foreground" data-testid="non-tbs-note">
            {`Total di atas hanya dari ambil modal bank; baris ${ASAL_NON_TBS} tidak mengubah modal.`}
          </p>
        )}
      </ReportCard>

      <ReportCard title="DANA KELUAR UNTUK MODAL">
        <ReportTable
          testId="dana-keluar-modal"
          columns={[{ label: "NO" }, { label: "RELASI" }, { label: "JUMLAH DIBAYAR", amount: true }, { label: "TGL" }, { label: "KETERANGAN" }, { label: "BUKTI" }]}
          rows={f.danaKeluarModal.map((r, i) => [rowNo(r, i), cellText(r.relasi), amt(r.jumlahDibayar), cellText(r.tgl), cellText(r.keterangan), <Bukti src={r.buktiFile} open={openBukti} />])}
        />
        <TotalLine label="TOTAL BAYAR REFLAS (MODAL): " value={f.totalModal} testId="total-modal" />
      </ReportCard>

      <ReportCard title="DANA KELUAR UNTUK BAYAR REFLAS (TUNAI)">
        <ReportTable
          testId="dana-keluar-tunai"
          columns={[{ label: "NO" }, { label: "RELASI" }, { label: "JUMLAH DIBAYAR", amount: true }, { label: "KETERANGAN" }, { label: "BUKTI" }]}
          rows={f.danaKeluarReflasTunai.map((r, i) => [
            rowNo(r, i),
            cellText(r.relasi),
            amt(r.jumlahDibayar),
            <WithTitipan keterangan={r.keterangan} titipan={r.pelunasanTitipan} />,
            <Bukti src={r.buktiFile} open={openBukti} />,
          ])}
        />
        <TotalLine label="TOTAL BAYAR REFLAS (TUNAI): " value={f.totalTunai} testId="total-tunai" />
      </ReportCard>

      <ReportCard title="PENGELUARAN OPERASIONAL">
        <ReportTable
          testId="pengeluaran-operasional"
          columns={[{ label: "NO" }, { label: "KAS" }, { label: "JUMLAH", amount: true }, { label: "KETERANGAN" }, { label: "BUKTI" }]}
          rows={f.pengeluaranOperasional.map((r, i) => [rowNo(r, i), cellText(r.kategoriNama), amt(r.jumlah), cellText(r.keterangan), <Bukti src={r.buktiFile} open={openBukti} />])}
        />
        <TotalLine label="TOTAL PENGELUARAN OPERASIONAL: " value={f.totalOperasional} testId="total-operasional" />
      </ReportCard>

      <ReportCard title="Realisasi & Uang Yang Ada">
        <div className="space-y-2" data-testid="ringkasan">
          <div className="border-b pb-2">
            <SummaryLine label="SALDO KAS (Sistem)" value={f.saldoKas} strong testId="saldo-kas" />
          </div>
          <div className="text-xs text-muted-foreground">Detail transaksi hari ini:</div>
          <SummaryLine label="+ Dana Masuk (Ambil Modal)" value={f.summary.totalDanaMasuk} />
          <SummaryLine label="- Dana Keluar Modal (Transfer Kas)" value={f.summary.totalDanaKeluarModal} />
          <SummaryLine label="- Dana Keluar Reflas (Cash)" value={f.summary.totalDanaKeluarReflasTunai} />
          <SummaryLine label="- Pengeluaran Operasional" value={f.summary.totalPengeluaranOperasional} />
          <div className="space-y-2 border-t pt-2">
            <SummaryLine label="JUMLAH UANG YANG ADA" value={f.uangYangAda} strong testId="uang-yang-ada" />
            <SummaryLine label="AKUMULASI (B) — Selisih Kas Utama" value={f.selisihKasUtama} strong testId="selisih-kas-utama" />
          </div>
          <p className="text-xs text-muted-foreground">
            Saldo Kas = total sisa modal di kas utama. Jumlah Uang Yang Ada = uang fisik yang dicatat saat realisasi hari itu — angkanya disimpan permanen,
            jadi laporan tanggal lampau tidak ikut berubah.
          </p>
          {f.realisasi.length > 0 && <RealisasiTable rows={f.realisasi} />}
        </div>
      </ReportCard>

      <ReportCard title="DANA KELUAR UNTUK BAYAR REFLAS (TRANSFER)">
        <ReportTable
          testId="transfer-reflas"
          columns={[
            { label: "RELASI" },
            { label: "NAMA REKENING" },
            { label: "JUMLAH", amount: true },
            { label: "JENIS TRANSFER" },
            { label: "TANGGAL NOTA" },
            { label: "KETERANGAN" },
            { label: "BUKTI" },
          ]}
          rows={f.transferKeluarReflas.map((t) => [
            cellText(t.relasi),
            cellText(t.namaRekening),
            amt(t.jumlah),
            cellText(t.jenisTransfer),
            cellText(t.tanggalNota),
            <WithTitipan keterangan={t.keterangan} titipan={t.pelunasanTitipan} />,
            <Bukti src={t.buktiFile} open={openBukti} />,
          ])}
        />
        <TotalLine label="JUMLAH TOTAL: " value={f.totalTransfer} testId="total-transfer" />
      </ReportCard>

      {f.transferNonTbs.length > 0 && (
        <ReportCard title="TRANSFER INTERNAL" description="Transfer Keluar Non-TBS. Relasi = penerima; kolom kedua = rekening penerima.">
          <ReportTable
            testId="transfer-internal"
            columns={[
              { label: "RELASI" },
              { label: "NAMA REKENING" },
              { label: "JUMLAH", amount: true },
              { label: "JENIS TRANSFER" },
              { label: "TANGGAL" },
              { label: "KETERANGAN" },
              { label: "BUKTI" },
            ]}
            rows={f.transferNonTbs.map((t) => [
              cellText(t.relasi),
              cellText(t.namaRekening),
              amt(t.jumlah),
              cellText(t.jenisTransfer),
              cellText(t.tanggal),
              cellText(t.keterangan),
              <Bukti src={t.buktiFile} open={openBukti} />,
            ])}
          />
          <TotalLine label="JUMLAH TOTAL: " value={f.totalNonTbs} testId="total-non-tbs" />
        </ReportCard>
      )}
    </div>
  );
}
