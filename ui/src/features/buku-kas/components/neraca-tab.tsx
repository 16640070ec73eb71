import { useQuery } from "@tanstack/react-query";
import { ReadFailed } from "@/components/list/read-failed";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { formatCurrency } from "@/lib/format";
import { reportQueries } from "../api/buku-kas-report-service";
import { isBalanced, signedRupiah } from "../lib/periode";
import { Loading, RincianButton, Rule, StatementLine, Tag, Tile } from "./report-bits";
import { formatCalendarDay } from "@/lib/calendar-day";

export const NERACA_HELP = [
  { label: "Apa ini?", body: "Snapshot akhir bulan basis cash: Aset = Kewajiban + Modal." },
  {
    label: "Cara hitung",
    body: "Kas tunai akhir = kas awal periode + arus kas bersih. Bank dan aset lainnya dari modal awal periode. Piutang dan utang = sisa yang masih terbuka. Modal = modal awal + setoran modal periode + laba bersih periode.",
  },
  {
    label: "Kenapa bisa selisih?",
    body: "Laba ditahan akumulasi bulan-bulan sebelumnya belum dihitung, dan utang/piutang tidak difilter menurut tanggal snapshot. Selisih ditampilkan kuning untuk audit visual.",
  },
];

export function NeracaTab({ periode }: { periode: string }) {
  const q = useQuery(reportQueries.neraca(periode));
  if (q.isLoading) return <Loading />;
  if (q.error && !q.data) return <ReadFailed error={q.error} onRetry={() => void q.refetch()} />;
  if (!q.data) return null;
  const n = q.data;
  const balanced = isBalanced(n.selisih);
  const pasiva = (n.kewajiban?.total ?? 0) + (n.modal?.total ?? 0);
  const bank = n.rincian?.bank ?? [];
  const lain = n.rincian?.asetLainnya ?? [];
  return (
    <div className="space-y-4" data-testid="tab-neraca">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-lg font-semibold">Neraca</h2>
        <InfoPopover title="Tentang Neraca" sections={NERACA_HELP} align="start" />
        <Tag tone="blue">Per {formatCalendarDay(n.asOf, "d MMMM yyyy")}</Tag>
        {balanced ? <Tag tone="green">Seimbang</Tag> : <Tag tone="amber">Selisih</Tag>}
        <div className="ml-auto">
          <RincianButton path="/buku-kas/rincian-neraca" periode={n.periode} title="Rincian Neraca" />
        </div>
      </div>
      <p className="text-sm text-muted-foreground">Aset = Kewajiban + Modal. Basis cash, snapshot akhir bulan.</p>
      <div className="grid gap-4 md:grid-cols-2">
        <Card className="gap-2 py-4">
          <CardHeader className="px-4">
            <CardTitle className="text-sm">Aset (Aktiva)</CardTitle>
          </CardHeader>
          <CardContent className="px-4" data-testid="neraca-aset">
            <StatementLine label="Kas (tunai akhir)" value={n.aset?.kas} />
            <StatementLine label="Bank" value={n.aset?.bank} />
            <StatementLine label="Aset lainnya" value={n.aset?.asetLainnya} />
            <StatementLine label="Piutang aktif" value={n.aset?.piutang} />
            <Rule />
            <StatementLine label="Total aset" value={n.aset?.total} emphasis />
          </CardContent>
        </Card>
        <Card className="gap-2 py-4">
          <CardHeader className="px-4">
            <CardTitle className="text-sm">Pasiva (Kewajiban + Modal)</CardTitle>
          </CardHeader>
          <CardContent className="px-4">
            <StatementLine label="Utang aktif" value={n.kewajiban?.utang} />
            <StatementLine label="Modal awal periode" value={n.modal?.modalAwal} />
            <StatementLine label="Setoran modal (ambil modal)" value={n.modal?.setoranModal} />
            <StatementLine label="Laba bersih periode" value={n.modal?.labaPeriode} />
            <Rule />
            <StatementLine label="Total pasiva" value={pasiva} emphasis />
          </CardContent>
        </Card>
      </div>
      {!balanced && (
        <Card className="gap-1 border-amber-300 bg-amber-50 py-3" data-testid="neraca-selisih">
          <CardContent className="px-4 text-sm text-amber-900">
            <div className="font-semibold">Neraca belum seimbang</div>
            Selisih {signedRupiah(Math.abs(n.selisih))} ({n.selisih > 0 ? "aset lebih" : "pasiva lebih"}). Bisa karena laba ditahan akumulasi belum
            dihitung, koreksi modal, atau aset/kewajiban di luar periode.
          </CardContent>
        </Card>
      )}
      {(bank.length > 0 || lain.length > 0) && (
        <Card className="gap-2 py-4">
          <CardHeader className="px-4">
            <CardTitle className="text-sm">Rincian aset</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-4 px-4 md:grid-cols-3">
            <div>
              <div className="mb-1 text-xs font-medium uppercase text-muted-foreground">Kas tunai</div>
              <StatementLine label="Saldo awal periode" value={n.rincian?.kasTunaiAwal} />
              <StatementLine label="Arus kas bersih" value={n.rincian?.arusBersih} />
              <Rule />
              <StatementLine label="Kas akhir periode" value={n.aset?.kas} subtotal />
            </div>
            <div>
              <div className="mb-1 text-xs font-medium uppercase text-muted-foreground">Bank</div>
              {bank.map((b) => (
                <StatementLine key={b.bankNama} label={b.bankNama} value={b.nominal} />
              ))}
            </div>
            <div data-testid="neraca-aset-lainnya">
              <div className="mb-1 text-xs font-medium uppercase text-muted-foreground">Aset lainnya</div>
              {lain.map((a, i) => (
                <StatementLine key={`${a.nama}-${i}`} label={a.nama} value={a.nominal} />
              ))}
            </div>
          </CardContent>
        </Card>
      )}
    </div>
  );
}

export function AnggapLunasTab({ periode }: { periode: string }) {
  const q = useQuery(reportQueries.anggapLunas(periode));
  if (q.isLoading) return <Loading />;
  if (q.error && !q.data) return <ReadFailed error={q.error} onRetry={() => void q.refetch()} />;
  if (!q.data) return null;
  const a = q.data;
  return (
    <div className="space-y-4" data-testid="tab-anggap-lunas">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-lg font-semibold">Anggap Lunas</h2>
        <InfoPopover
          title="Tentang Anggap Lunas"
          align="start"
          sections={[
            {
              label: "Apa ini?",
              body: "Nota yang ditandai lunas walau terbayar sedikit lebih kecil dari tagihan (pembulatan recehan), baik tunai maupun transfer.",
            },
            { label: "Toleransi", body: `Selisih ≤ ${formatCurrency(a.toleransi)}; di atas itu nota tidak bisa dianggap lunas.` },
          ]}
        />
        <div className="ml-auto">
          <RincianButton path="/buku-kas/rincian-anggap-lunas" periode={periode} title="Nota Anggap Lunas" />
        </div>
      </div>
      <div className="grid gap-3 sm:grid-cols-3">
        <Tile label="Jumlah nota">{a.count ?? 0}</Tile>
        <Tile label="Total selisih (recehan)" className="text-amber-700">
          {signedRupiah(a.totalSelisih)}
        </Tile>
        <Tile label="Toleransi" className="text-muted-foreground">
          ≤ {formatCurrency(a.toleransi)}
        </Tile>
      </div>
      <p className="text-sm text-muted-foreground">
        Klik <b>Rincian</b> untuk lihat daftar nota anggap lunas di jendela baru.
      </p>
    </div>
  );
}
