import { useQuery } from "@tanstack/react-query";
import type * as React from "react";
import { formatCurrency } from "@/lib/format";
import { cn } from "@/lib/utils";
import { detailQueries } from "../api/buku-kas-report-service";
import { isBalanced } from "../lib/periode";
import { DetailCard, DetailFrame } from "./detail-frame";

function Line({ op, label, hint, value, total }: { op?: string; label: string; hint?: string; value: number | undefined; total?: boolean }) {
  const v = value ?? 0;
  return (
    <div className={cn("grid grid-cols-[1.5rem_1fr_auto] items-baseline gap-2 py-1 text-sm", total && "mt-1 border-t pt-2 font-bold")}>
      <span className="text-muted-foreground">{op ?? ""}</span>
      <span>
        {label}
        {hint && <span className="ml-1 text-xs text-muted-foreground">{hint}</span>}
      </span>
      <span className={cn("tabular-nums", v < 0 && "text-red-600")}>{formatCurrency(v)}</span>
    </div>
  );
}

const B = ({ children }: { children: React.ReactNode }) => <b>{children}</b>;

export function RincianNeracaPage({ periode }: { periode?: string }) {
  const neraca = useQuery(detailQueries.neraca(periode));
  const arus = useQuery(detailQueries.arusKas(periode));
  const n = neraca.data;
  const a = arus.data;
  return (
    <DetailFrame
      title="Rincian Neraca"
      subtitle={`Bagaimana tiap angka Neraca dihitung untuk periode ${periode ?? "—"}.`}
      loading={neraca.isLoading || arus.isLoading}
      failed={!n || !a}
      failure="Gagal memuat. Pastikan online lalu coba lagi."
    >
      {n && a && (
        <div className="space-y-4" data-testid="rincian-neraca">
          <DetailCard title="Kas (tunai akhir) — kenapa bisa minus?">
            <Line label="Saldo kas awal periode" hint="(saldo penutup bulan lalu)" value={n.rincian?.kasTunaiAwal} />
            <Line op="+" label="Total uang masuk" hint="(ambil modal + uang mill)" value={a.total?.masuk} />
            <Line op="−" label="Total uang keluar" hint="(bayar nota + operasional)" value={-(a.total?.keluar ?? 0)} />
            <Line op="=" label="Kas tunai akhir" value={n.aset?.kas} total />
            {(n.aset?.kas ?? 0) < 0 && (
              <p className="mt-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900" data-testid="kas-minus">
                <B>Kenapa minus?</B> Saldo kas awal periode <B>{formatCurrency(n.rincian?.kasTunaiAwal ?? 0)}</B> + arus bersih{" "}
                <B>{formatCurrency(a.total?.bersih ?? 0)}</B>. Uang yang KELUAR (bayar supplier) lebih besar dari yang MASUK (modal + mill). Ini wajar di
                bisnis ini: <i>bayar supplier dulu, mill bayar belakangan</i> — banyak tagihan ke mill yang belum cair. Saldo awal 0 (bulan pertama / data
                mulai bulan ini) memperbesar efek minusnya.
              </p>
            )}
          </DetailCard>
          <DetailCard title="Aset (Aktiva)">
            <Line label="Kas (tunai akhir)" value={n.aset?.kas} />
            <Line op="+" label="Bank" value={n.aset?.bank} />
            <Line op="+" label="Aset lainnya (non-kas)" value={n.aset?.asetLainnya} />
            <Line op="+" label="Piutang aktif" value={n.aset?.piutang} />
            <Line op="=" label="Total aset" value={n.aset?.total} total />
          </DetailCard>
          <DetailCard title="Pasiva (Kewajiban + Modal)">
            <Line label="Utang aktif" value={n.kewajiban?.utang} />
            <Line op="+" label="Modal awal periode" value={n.modal?.modalAwal} />
            <Line op="+" label="Setoran modal (ambil modal)" hint="(modal disuntik bulan ini)" value={n.modal?.setoranModal} />
            <Line op="+" label="Laba bersih periode" hint="(cash basis)" value={n.modal?.labaPeriode} />
            <Line op="=" label="Total pasiva" value={(n.kewajiban?.total ?? 0) + (n.modal?.total ?? 0)} total />
          </DetailCard>
          <DetailCard title="Selisih (Aset − Pasiva)">
            {isBalanced(n.selisih) ? (
              <p className="font-semibold text-emerald-700">Rp 0 — Seimbang ✓</p>
            ) : (
              <p className="font-semibold tabular-nums text-amber-700">{formatCurrency(n.selisih)}</p>
            )}
          </DetailCard>
        </div>
      )}
    </DetailFrame>
  );
}
