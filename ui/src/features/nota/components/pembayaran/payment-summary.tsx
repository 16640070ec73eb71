import type * as React from "react";
import { Badge } from "@/components/ui/badge";
import { formatCurrency, formatDate } from "@/lib/format";
import { cn } from "@/lib/utils";
import type { Nota, Pembayaran } from "../../api/types";
import { MetodeBayarLabels } from "../../lib/labels";
import { notaDeductions } from "../../lib/payment-rules";

// The payment window's left side: what the nota owes, what was paid, what waits for its proof.

export function Section({ title, subtitle, children }: { title: string; subtitle?: string; children: React.ReactNode }) {
  return (
    <section className="space-y-3 rounded-lg border p-4">
      <div>
        <h3 className="text-sm font-semibold">{title}</h3>
        {subtitle && <p className="text-xs text-muted-foreground">{subtitle}</p>}
      </div>
      {children}
    </section>
  );
}

export function Line({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={cn("flex justify-between gap-4 text-sm", className)}>
      <span className="text-muted-foreground">{label}</span>
      <span className="font-medium tabular-nums">{value}</span>
    </div>
  );
}

/** A new cash payment's view of the nota category's cash. */
export interface CashView {
  balance: number;
  amount: number;
  categorySet: boolean;
}

export function Summary({
  nota,
  pending,
  remaining,
  cash,
}: {
  nota: Nota;
  pending: Pembayaran | undefined;
  remaining: number;
  cash?: CashView;
}) {
  const cuts = notaDeductions(nota.potongan);
  const cutSum = cuts.reduce((s, c) => s + (Number(c.nominal) || 0), 0);
  return (
    <Section title="Ringkasan Nota">
      <div className="space-y-1.5" data-testid="payment-summary">
        <Line label="No. Nota:" value={nota.noNota} />
        <Line label="Relasi:" value={nota.supplier?.nama ?? "-"} />
        <Line label="Total Tagihan (asli):" value={formatCurrency(nota.totalNilaiReflas ?? 0)} />
        {cuts.length > 0 && (
          <div className="space-y-1 rounded-md bg-muted/50 p-2 text-xs">
            <div className="font-medium">Potongan pada tagihan:</div>
            {cuts.map((c, i) => (
              <div key={c.id ?? i} className="flex justify-between">
                <span>{`${c.jenisPotongan}${c.keterangan ? ` - ${c.keterangan}` : ""}:`}</span>
                <span>{formatCurrency(c.nominal)}</span>
              </div>
            ))}
            <div className="flex justify-between font-medium">
              <span>Total potongan tagihan:</span>
              <span>{formatCurrency(cutSum)}</span>
            </div>
          </div>
        )}
        <Line label="Total yang harus dibayar:" value={formatCurrency(nota.totalHarusBayar ?? 0)} className="border-t pt-1.5" />
        {pending ? (
          <>
            <Line label="Sudah dicatat (menunggu verifikasi):" value={formatCurrency(pending.jumlahBayar)} />
            <Line label="Sisa setelah verifikasi:" value={formatCurrency(Math.max(0, remaining - pending.jumlahBayar))} />
          </>
        ) : (
          <>
            <Line label="Sudah Terbayar:" value={formatCurrency(nota.totalTerbayar ?? 0)} />
            <Line label="Sisa Belum Bayar:" value={formatCurrency(nota.sisaBelumBayar ?? 0)} className="text-red-700" />
          </>
        )}
        {cash && <CashLines cash={cash} />}
      </div>
    </Section>
  );
}

export function History({ payments }: { payments: Pembayaran[] | undefined }) {
  if (!payments || payments.length === 0) return null;
  return (
    <Section title="Riwayat Pembayaran">
      <ul className="space-y-2" data-testid="payment-history">
        {payments.map((p) => (
          <li key={p.id} className="flex flex-wrap items-center justify-between gap-2 rounded-md border p-2 text-sm">
            <span className="font-medium">{typeof p.urutan === "number" ? `Pembayaran ke-${p.urutan}` : "Pembayaran"}</span>
            <span className="tabular-nums">{formatCurrency(p.jumlahBayar)}</span>
            <span className="text-muted-foreground">{formatDate(p.tanggalBayar ?? null, "dd MMM yyyy")}</span>
            <span>{p.metodeBayar === "transfer" ? "Transfer" : "Cash"}</span>
            {p.verifiedAt ? <Badge className="bg-green-600">Diverifikasi</Badge> : <Badge variant="secondary">Menunggu verifikasi</Badge>}
          </li>
        ))}
      </ul>
    </Section>
  );
}

export function RecordedPayment({ payment }: { payment: Pembayaran }) {
  const cuts = payment.potongan ?? [];
  return (
    <Section
      title="Pembayaran yang Dicatat"
      subtitle={
        typeof payment.urutan === "number"
          ? `Pembayaran ke-${payment.urutan} (upload foto bukti):`
          : "Pembayaran yang dicatat (dari Buat Nota):"
      }
    >
      <div className="space-y-1.5">
        <Line label="Jumlah:" value={formatCurrency(payment.jumlahBayar)} />
        <Line label="Tanggal:" value={formatDate(payment.tanggalBayar ?? null, "dd MMM yyyy")} />
        <Line label="Metode:" value={MetodeBayarLabels[payment.metodeBayar ?? ""] ?? "-"} />
        {payment.anggapLunas && (
          <p className="text-xs text-amber-800">
            Sudah dicentang &quot;Anggap lunas&quot; di Buat Nota — cukup upload bukti dan verifikasi, nota akan langsung lunas.
          </p>
        )}
        {cuts.length > 0 && (
          <div className="space-y-1 text-xs">
            <div className="font-medium">Potongan pada pembayaran ini:</div>
            {cuts.map((c, i) => (
              <div key={c.id ?? i} className="flex justify-between">
                <span>{c.jenisPotongan}</span>
                <span>{formatCurrency(c.nominal)}</span>
              </div>
            ))}
            <div className="flex justify-between font-medium">
              <span>Total potongan:</span>
              <span>{formatCurrency(cuts.reduce((s, c) => s + (Number(c.nominal) || 0), 0))}</span>
            </div>
          </div>
        )}
      </div>
    </Section>
  );
}

function CashLines({ cash }: { cash: CashView }) {
  const short = cash.amount > 0 && cash.balance < cash.amount;
  return (
    <div className="space-y-1.5 border-t pt-1.5" data-testid="payment-cash">
      <Line label="Saldo Kas CV. ORVI VARLO:" value={formatCurrency(cash.balance)} className={short ? "text-red-700" : "text-green-700"} />
      {cash.amount > 0 && <Line label="Saldo Setelah Pembayaran:" value={formatCurrency(cash.balance - cash.amount)} />}
      {cash.categorySet && (
        <>
          <Line label="Sisa Modal Alokasi Nota:" value={formatCurrency(cash.balance)} />
          {short && <p className="text-xs font-medium text-red-600">⚠️ Sisa modal alokasi nota tidak cukup</p>}
        </>
      )}
    </div>
  );
}
