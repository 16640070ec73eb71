import { useQuery } from "@tanstack/react-query";
import { ReadFailed } from "@/components/list/read-failed";
import { InfoPopover } from "@/components/ui/composites";
import { reportQueries } from "../api/buku-kas-report-service";
import { Loading, RincianButton, Rule, StatementLine, Tag } from "./report-bits";

const HELP = [
  { label: "Apa ini?", body: "Laporan arus kas standar, basis cash: semua uang yang benar-benar masuk dan keluar pada periode." },
  {
    label: "Empat bagian",
    body: "Operasi (uang mill dikurangi bayar supplier & operasional), investasi (belum ditrack), pendanaan (ambil modal) dan lainnya (residual akuntansi seperti transfer internal & koreksi).",
  },
  { label: "Angka nol", body: "Bagian yang semuanya nol berarti tidak ada transaksi jenis itu pada periode ini." },
];

function SectionBlock({ label, hint, lines, bersih }: { label: string; hint: string; lines: [string, number][]; bersih: number }) {
  const empty = lines.every(([, v]) => !v) && !bersih;
  return (
    <div className="rounded-md border p-4" data-testid="arus-kas-section">
      <div className="mb-2 flex flex-wrap items-baseline justify-between gap-2">
        <span className="font-semibold">{label}</span>
        <span className="text-xs text-muted-foreground">{hint}</span>
      </div>
      {empty ? (
        <p className="py-1 text-sm text-muted-foreground">Tidak ada transaksi pada periode ini.</p>
      ) : (
        lines.map(([l, v]) => <StatementLine key={l} label={l} value={v} />)
      )}
      <Rule />
      <StatementLine label={`Bersih ${label.toLowerCase()}`} value={bersih} subtotal />
    </div>
  );
}

export function ArusKasTab({ periode }: { periode: string }) {
  const q = useQuery(reportQueries.arusKas(periode));
  if (q.isLoading) return <Loading />;
  if (q.error && !q.data) return <ReadFailed error={q.error} onRetry={() => void q.refetch()} />;
  if (!q.data) return null;
  const a = q.data;
  return (
    <div className="space-y-4" data-testid="tab-arus-kas">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-lg font-semibold">Arus Kas</h2>
        <InfoPopover title="Tentang Arus Kas" sections={HELP} align="start" />
        <Tag tone="blue">Basis cash</Tag>
        <div className="ml-auto">
          <RincianButton path="/buku-kas/rincian-arus-kas" periode={a.periode} title="Rincian Arus Kas" />
        </div>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <SectionBlock
          label="Aktivitas operasi"
          hint="Uang masuk dari mill, dikurangi pembayaran supplier & beban operasional."
          lines={[
            ["Uang mill (manual)", a.operasi?.masuk?.uangMillManual ?? 0],
            ["Uang mill (via BA)", a.operasi?.masuk?.uangMillBa ?? 0],
            ["Pembayaran nota (HPP)", -(a.operasi?.keluar?.pembayaranNota ?? 0)],
            ["Beban operasional", -(a.operasi?.keluar?.pengeluaranOperasional ?? 0)],
          ]}
          bersih={a.operasi?.bersih ?? 0}
        />
        <SectionBlock
          label="Aktivitas investasi"
          hint="Belum ada arus investasi yang ditrack."
          lines={[
            ["Masuk", a.investasi?.masuk ?? 0],
            ["Keluar", -(a.investasi?.keluar ?? 0)],
          ]}
          bersih={a.investasi?.bersih ?? 0}
        />
        <SectionBlock
          label="Aktivitas pendanaan"
          hint="Ambil modal kerja & arus permodalan lainnya."
          lines={[["Ambil modal", a.pendanaan?.masuk?.modalMasuk ?? 0]]}
          bersih={a.pendanaan?.bersih ?? 0}
        />
        <SectionBlock
          label="Lainnya"
          hint="Residual transaksi akuntansi yang tak terklasifikasi (transfer internal, koreksi)."
          lines={[
            ["Masuk", a.lainnya?.masuk ?? 0],
            ["Keluar", -(a.lainnya?.keluar ?? 0)],
          ]}
          bersih={a.lainnya?.bersih ?? 0}
        />
      </div>
      <div className="max-w-xl rounded-md border p-4">
        <StatementLine label="Total masuk" value={a.total?.masuk ?? 0} />
        <StatementLine label="Total keluar" value={-(a.total?.keluar ?? 0)} />
        <Rule />
        <StatementLine label="Arus kas bersih" value={a.total?.bersih ?? 0} emphasis />
        <p className="mt-2 text-xs text-muted-foreground">
          Total bersih harus sama dengan kartu &quot;Bersih&quot; di tab Ringkasan (sumber kebenaran arus kas total).
        </p>
      </div>
    </div>
  );
}
