import { useQuery } from "@tanstack/react-query";
import { ReadFailed } from "@/components/list/read-failed";
import { InfoPopover } from "@/components/ui/composites";
import { reportQueries, type LabaRugi, type LabaRugiFigures } from "../api/buku-kas-report-service";
import { signedRupiah } from "../lib/periode";
import { Loading, RincianButton, Rule, StatementLine, Tag } from "./report-bits";

const HELP = [
  {
    label: "Basis cash",
    body: "Pendapatan = uang yang diterima dari mill (pembayaran mill manual dan via berita acara, menurut tanggal bayar), tanpa modal kerja.",
  },
  {
    label: "Basis akrual",
    body: "Pendapatan = jumlah DPP berita acara yang rekonsiliasinya selesai dengan akhir periode di bulan ini. DPP: nilai jual murni sebelum PPN dan potongan PPh mill.",
  },
  { label: "HPP & OpEx", body: "HPP = nota supplier yang sudah dibayar (tunai maupun transfer); OpEx = pengeluaran operasional. Sama di kedua basis." },
];

/** The cash figures: the `cash` member, or the same five members at the top level. */
export function cashOf(answer: LabaRugi): LabaRugiFigures {
  if (answer.cash) return answer.cash;
  return {
    pendapatan: answer.pendapatan ?? 0,
    hpp: answer.hpp ?? 0,
    labaKotor: answer.labaKotor ?? 0,
    opex: answer.opex ?? 0,
    labaBersih: answer.labaBersih ?? 0,
  };
}

function Column({ title, hint, f }: { title: string; hint?: string; f: LabaRugiFigures }) {
  return (
    <div className="rounded-md border p-4" data-testid={`laba-rugi-${title.toLowerCase()}`}>
      <div className="mb-2 flex items-baseline gap-2">
        <span className="font-semibold">{title}</span>
        {hint && <span className="text-xs text-muted-foreground">{hint}</span>}
      </div>
      <StatementLine label="Pendapatan" value={f.pendapatan} />
      <StatementLine label="HPP" value={-f.hpp} />
      <StatementLine label="Laba Kotor" value={f.labaKotor} subtotal />
      <StatementLine label="OpEx" value={-f.opex} />
      <Rule />
      <StatementLine label="Laba Bersih" value={f.labaBersih} emphasis />
    </div>
  );
}

export function LabaRugiTab({ periode }: { periode: string }) {
  const q = useQuery(reportQueries.labaRugi(periode));
  if (q.isLoading) return <Loading />;
  if (q.error && !q.data) return <ReadFailed error={q.error} onRetry={() => void q.refetch()} />;
  if (!q.data) return null;
  const answer = q.data;
  const cash = cashOf(answer);
  const akrual = answer.akrual;
  return (
    <div className="space-y-4" data-testid="tab-laba-rugi">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-lg font-semibold">Laba Rugi (P&amp;L)</h2>
        <InfoPopover title="Tentang Laba Rugi" sections={HELP} align="start" />
        <Tag tone="blue">Cash</Tag>
        {akrual && <Tag tone="green">Akrual ({answer.rincian?.countBaSelesai ?? 0} BA)</Tag>}
        <div className="ml-auto">
          <RincianButton path="/buku-kas/rincian-laba-rugi" periode={answer.periode} title="Rincian Laba Rugi" />
        </div>
      </div>
      {akrual ? (
        <>
          <div className="grid gap-4 md:grid-cols-2">
            <Column title="Cash" f={cash} />
            <Column title="Akrual" hint="BA selesai · DPP" f={akrual} />
          </div>
          <div className="rounded-md border p-4 text-sm">
            <div className="flex justify-between">
              <span>Selisih akrual vs cash</span>
              <span className="font-semibold tabular-nums">{signedRupiah(Math.abs((akrual.labaBersih ?? 0) - (cash.labaBersih ?? 0)))}</span>
            </div>
            {answer.rincian?.pendapatanAkrualTotalTagihan !== undefined && (
              <div className="mt-1 flex justify-between text-muted-foreground">
                <span>Total tagihan akrual (DPP+PPN−PPH)</span>
                <span className="tabular-nums">{signedRupiah(answer.rincian.pendapatanAkrualTotalTagihan)}</span>
              </div>
            )}
          </div>
        </>
      ) : (
        <div className="max-w-xl rounded-md border p-4" data-testid="laba-rugi-cash">
          <StatementLine label="Pendapatan (uang mill)" value={cash.pendapatan} />
          <StatementLine label="HPP — bayar supplier" value={-cash.hpp} />
          <StatementLine label="Laba Kotor" value={cash.labaKotor} subtotal />
          <StatementLine label="Beban Operasional (OpEx)" value={-cash.opex} />
          <Rule />
          <StatementLine label="Laba Bersih" value={cash.labaBersih} emphasis />
        </div>
      )}
    </div>
  );
}
