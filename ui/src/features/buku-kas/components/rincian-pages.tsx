import { useQuery } from "@tanstack/react-query";
import { formatCurrency } from "@/lib/format";
import { detailQueries, type AnggapLunas, type ArusKasRincian, type LabaRugiRincian } from "../api/buku-kas-report-service";
import { dayCell, DetailCard, DetailFrame, DetailTable, MetodeBadge, textOrDash, type Column } from "./detail-frame";
import { Tag, Tile } from "./report-bits";

const FAILED = "Gagal memuat rincian. Pastikan online lalu coba lagi.";
const RIGHT = "text-right tabular-nums";

const JENIS_LABEL: Record<string, string> = {
  pembayaran_nota: "Bayar Nota (TBS)",
  pengeluaran_operasional: "Operasional",
  pembayaran_mill: "Pembayaran Mill",
  ambil_modal: "Ambil Modal",
  transfer: "Transfer Internal",
  realisasi: "Realisasi",
  return_sisa: "Return Sisa",
};

type HppRow = LabaRugiRincian["hpp"]["items"][number];
type OpexRow = LabaRugiRincian["opex"]["items"][number];
type BaRow = LabaRugiRincian["pendapatanAkrual"]["items"][number];

const HPP_COLUMNS: Column<HppRow>[] = [
  { header: "Tanggal", cell: (r) => dayCell(r.tanggal) },
  { header: "No Nota", cell: (r) => textOrDash(r.noNota), className: "font-mono text-xs" },
  { header: "Relasi", cell: (r) => textOrDash(r.supplier) },
  { header: "Metode", cell: (r) => <MetodeBadge metode={r.metode} /> },
  { header: "Jumlah", cell: (r) => formatCurrency(r.jumlah), className: RIGHT },
];
const OPEX_COLUMNS: Column<OpexRow>[] = [
  { header: "Tanggal", cell: (r) => dayCell(r.tanggal) },
  { header: "Keterangan", cell: (r) => textOrDash(r.keterangan) },
  { header: "Metode", cell: (r) => <MetodeBadge metode={r.metode} /> },
  { header: "Jumlah", cell: (r) => formatCurrency(r.jumlah), className: RIGHT },
];
const BA_COLUMNS: Column<BaRow>[] = [
  { header: "Periode BA", cell: (r) => (r.periodeAkhir && r.periodeAkhir !== r.periodeAwal ? `${dayCell(r.periodeAwal)} – ${dayCell(r.periodeAkhir)}` : dayCell(r.periodeAwal)) },
  { header: "Mill", cell: (r) => textOrDash(r.mill) },
  { header: "DPP", cell: (r) => formatCurrency(r.dpp), className: RIGHT },
  { header: "Total Tagihan", cell: (r) => <span className="text-muted-foreground">{formatCurrency(r.totalTagihan)}</span>, className: RIGHT },
];

export function RincianLabaRugiPage({ periode }: { periode?: string }) {
  const q = useQuery(detailQueries.labaRugiRincian(periode));
  const d = q.data;
  return (
    <DetailFrame
      title="Rincian Laba Rugi"
      subtitle={
        <>
          Daftar transaksi yang dihitung untuk periode {periode ?? "—"}. Basis: nota &amp; operasional yang <b>sudah dibayar</b> (tunai maupun transfer).
        </>
      }
      loading={q.isLoading}
      failed={!d}
      failure={FAILED}
    >
      {d && (
        <div className="space-y-4" data-testid="rincian-laba-rugi">
          <DetailCard title="Pembelian TBS / HPP — nota dibayar (tunai + transfer)" figure={`${formatCurrency(d.hpp?.total)} (${d.hpp?.count ?? 0} pembayaran)`}>
            <DetailTable rows={d.hpp?.items ?? []} columns={HPP_COLUMNS} maxHeight="40vh" testId="table-hpp" />
          </DetailCard>
          <DetailCard title="Pengeluaran Operasional" figure={`${formatCurrency(d.opex?.total)} (${d.opex?.count ?? 0} transaksi)`}>
            <DetailTable rows={d.opex?.items ?? []} columns={OPEX_COLUMNS} maxHeight="30vh" testId="table-opex" />
          </DetailCard>
          <DetailCard
            title="Pendapatan akrual (BA selesai) — pure DPP"
            figure={`${formatCurrency(d.pendapatanAkrual?.totalDpp)} (${d.pendapatanAkrual?.count ?? 0} BA)`}
          >
            <p className="mb-2 text-xs text-muted-foreground">
              Pendapatan diakui dari <b>DPP murni</b> (tanpa PPN/PPH) BA yang rekonsiliasinya selesai. Ini sisi akrual (potensi), beda dengan kas masuk dari
              mill.
            </p>
            <DetailTable rows={d.pendapatanAkrual?.items ?? []} columns={BA_COLUMNS} maxHeight="30vh" testId="table-akrual" />
          </DetailCard>
        </div>
      )}
    </DetailFrame>
  );
}

type ModalRow = ArusKasRincian["masuk"]["modal"]["items"][number];
type MillRow = ArusKasRincian["masuk"]["mill"]["items"][number];
type KeluarRow = ArusKasRincian["keluar"]["items"][number];

const MODAL_COLUMNS: Column<ModalRow>[] = [
  { header: "Tanggal", cell: (r) => dayCell(r.tanggal) },
  { header: "Keterangan", cell: (r) => textOrDash(r.keterangan) },
  { header: "Jumlah", cell: (r) => formatCurrency(r.jumlah), className: RIGHT },
];
const MILL_COLUMNS: Column<MillRow>[] = [
  { header: "Tanggal", cell: (r) => dayCell(r.tanggal) },
  { header: "Mill", cell: (r) => textOrDash(r.mill) },
  { header: "Jumlah", cell: (r) => formatCurrency(r.jumlah), className: RIGHT },
];
const KELUAR_COLUMNS: Column<KeluarRow>[] = [
  { header: "Tanggal", cell: (r) => dayCell(r.tanggal) },
  {
    header: "Jenis",
    cell: (r) => (
      <Tag tone="muted" className="bg-background text-foreground">
        {JENIS_LABEL[r.jenis] ?? r.jenis}
      </Tag>
    ),
  },
  { header: "Keterangan", cell: (r) => textOrDash(r.keterangan) },
  { header: "Metode", cell: (r) => textOrDash(r.metode) },
  { header: "Jumlah", cell: (r) => formatCurrency(r.jumlah), className: RIGHT },
];

export function RincianArusKasPage({ periode }: { periode?: string }) {
  const q = useQuery(detailQueries.arusKasRincian(periode));
  const d = q.data;
  return (
    <DetailFrame
      title="Rincian Arus Kas"
      subtitle={`Semua uang masuk & keluar untuk periode ${periode ?? "—"}.`}
      loading={q.isLoading}
      failed={!d}
      failure={FAILED}
    >
      {d && (
        <div className="space-y-4" data-testid="rincian-arus-kas">
          <DetailCard tone="green" title="Uang Masuk — Ambil Modal" figure={`${formatCurrency(d.masuk?.modal?.total)} (${d.masuk?.modal?.count ?? 0}x)`}>
            <DetailTable rows={d.masuk?.modal?.items ?? []} columns={MODAL_COLUMNS} maxHeight="30vh" testId="table-modal" />
          </DetailCard>
          {(d.masuk?.mill?.count ?? 0) > 0 && (
            <DetailCard tone="green" title="Uang Masuk — Pembayaran Mill" figure={`${formatCurrency(d.masuk.mill.total)} (${d.masuk.mill.count}x)`}>
              <DetailTable rows={d.masuk.mill.items ?? []} columns={MILL_COLUMNS} maxHeight="30vh" testId="table-mill" />
            </DetailCard>
          )}
          <DetailCard tone="red" title="Uang Keluar" figure={`${formatCurrency(d.keluar?.total)} (${(d.keluar?.items ?? []).length} transaksi)`}>
            <DetailTable rows={d.keluar?.items ?? []} columns={KELUAR_COLUMNS} maxHeight="44vh" testId="table-keluar" />
          </DetailCard>
        </div>
      )}
    </DetailFrame>
  );
}

type LunasRow = AnggapLunas["items"][number];

const LUNAS_COLUMNS: Column<LunasRow>[] = [
  { header: "Tanggal", cell: (r) => dayCell(r.tanggalNota) },
  { header: "No Nota", cell: (r) => textOrDash(r.noNota), className: "font-mono text-xs" },
  { header: "Relasi", cell: (r) => textOrDash(r.supplier) },
  { header: "Tagihan", cell: (r) => formatCurrency(r.tagihan), className: RIGHT },
  { header: "Dibayar", cell: (r) => <span className="text-muted-foreground">{formatCurrency(r.dibayar)}</span>, className: RIGHT },
  { header: "Selisih", cell: (r) => <span className="text-amber-700">{formatCurrency(r.selisih)}</span>, className: RIGHT },
];

export function NotaAnggapLunasPage({ periode }: { periode?: string }) {
  const q = useQuery(detailQueries.anggapLunas(periode));
  const d = q.data;
  return (
    <DetailFrame
      title="Nota Anggap Lunas"
      subtitle={
        <>
          Nota yang ditandai <b>lunas</b> walau terbayar sedikit lebih kecil dari tagihan (pembulatan recehan, baik tunai maupun transfer). Periode{" "}
          {periode ?? "semua"}.
        </>
      }
      loading={q.isLoading}
      failed={!d}
      failure="Gagal memuat data. Pastikan online lalu coba lagi."
    >
      {d && (
        <div className="space-y-4" data-testid="rincian-anggap-lunas">
          <div className="grid gap-3 sm:grid-cols-3">
            <Tile label="Jumlah nota">{d.count ?? 0}</Tile>
            <Tile label="Total selisih (recehan)" className="text-amber-700">
              {formatCurrency(d.totalSelisih)}
            </Tile>
            <Tile label="Toleransi" className="text-muted-foreground">
              ≤ {formatCurrency(d.toleransi)}
            </Tile>
          </div>
          <DetailTable rows={d.items ?? []} columns={LUNAS_COLUMNS} maxHeight="68vh" empty="Tidak ada nota anggap lunas pada periode ini." testId="table-anggap-lunas" />
        </div>
      )}
    </DetailFrame>
  );
}
