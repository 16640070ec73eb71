import { ImageIcon, Trash2Icon } from "lucide-react";
import type * as React from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { openImageWindow, ZoomableImage, type GalleryEntry } from "@/components/zoomable-image";
import { formatCalendarDay } from "@/lib/calendar-day";
import { formatCurrency, formatDate, formatNumber } from "@/lib/format";
import { cn } from "@/lib/utils";
import { numberOr0 } from "@/lib/numbers";
import { getApprovalNote } from "../../api/nota-service";
import type { Nota, NotaApproval, Pembayaran, Potongan } from "../../api/types";
import { notaDisplayRows, type NotaDisplayRow } from "../../lib/display-rows";

const STAMP = "dd MMM yyyy HH:mm";
/** A read-only label and its value. */
export function Fact({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div>
      <div className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{label}</div>
      <div className="mt-1 font-medium">{children}</div>
    </div>
  );
}

export function TotalsPanel({ nota }: { nota: Nota }) {
  const pending = numberOr0(nota.totalPendingPayments);
  const sisa = numberOr0(nota.sisaBelumBayar);
  return (
    <div className="grid gap-4 rounded-lg border bg-muted/30 p-4 sm:grid-cols-3" data-testid="nota-totals">
      <Fact label="Total Harus Bayar">{formatCurrency(numberOr0(nota.totalHarusBayar))}</Fact>
      <Fact label="Sudah Terverifikasi">
        <span className="text-green-600">{formatCurrency(numberOr0(nota.totalTerbayar))}</span>
        {pending > 0 && <div className="text-sm text-amber-600">Menunggu: {formatCurrency(pending)}</div>}
      </Fact>
      <Fact label="Sisa Tagihan">
        {sisa > 0 ? <span className="text-orange-600">{formatCurrency(sisa)}</span> : <span className="text-green-600">Lunas ✓</span>}
      </Fact>
    </div>
  );
}

export function ItemsCard({
  nota,
  canRemove,
  onRemove,
}: {
  nota: Nota;
  canRemove: boolean;
  onRemove: (row: NotaDisplayRow) => void;
}) {
  const items = nota.items ?? [];
  const rows = notaDisplayRows(items);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Daftar Reflas ({items.length})</CardTitle>
      </CardHeader>
      <CardContent>
        <Table data-testid="nota-items">
          <TableHeader>
            <TableRow>
              <TableHead>No Reflas</TableHead>
              <TableHead>Tanggal</TableHead>
              <TableHead>Mill</TableHead>
              <TableHead className="text-right">Netto (kg)</TableHead>
              <TableHead className="text-right">Harga</TableHead>
              <TableHead className="text-right">Nilai</TableHead>
              <TableHead className="w-20" />
            </TableRow>
          </TableHeader>
          <TableBody>
            {rows.map((r) => (
              <TableRow key={r.id}>
                <TableCell className="font-medium">
                  {r.noReflas || "-"}
                  {r.split && <span className="ml-1 text-xs text-muted-foreground">({r.split})</span>}
                </TableCell>
                <TableCell>{formatCalendarDay(r.tanggalReflas)}</TableCell>
                <TableCell>{r.millKode || "-"}</TableCell>
                <TableCell className="text-right">{formatNumber(numberOr0(r.netto))}</TableCell>
                <TableCell className="text-right">{formatCurrency(numberOr0(r.harga))} / kg</TableCell>
                <TableCell className="text-right">{formatCurrency(numberOr0(r.jumlah))}</TableCell>
                <TableCell className="text-right">
                  <div className="flex justify-end gap-1">
                    {r.fotoReflas && (
                      <Button
                        variant="ghost"
                        size="icon"
                        className="size-8"
                        title="Lihat foto"
                        onClick={() => openImageWindow(r.fotoReflas as string, `Foto Reflas ${r.noReflas ?? ""}`)}
                      >
                        <ImageIcon />
                      </Button>
                    )}
                    {canRemove && (
                      <Button variant="ghost" size="icon" className="size-8 text-destructive" title="Hapus item" onClick={() => onRemove(r)}>
                        <Trash2Icon />
                      </Button>
                    )}
                  </div>
                </TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </CardContent>
    </Card>
  );
}

export function PotonganCard({ potongan }: { potongan: Potongan[] }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Potongan ({potongan.length})</CardTitle>
      </CardHeader>
      <CardContent>
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Jenis Potongan</TableHead>
              <TableHead>Keterangan</TableHead>
              <TableHead className="text-right">Nominal</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {potongan.map((p, i) => (
              <TableRow key={p.id ?? i}>
                <TableCell>{p.jenisPotongan}</TableCell>
                <TableCell>{p.keterangan || "-"}</TableCell>
                <TableCell className="text-right">{formatCurrency(numberOr0(p.nominal))}</TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </CardContent>
    </Card>
  );
}

const time = (p: Pembayaran) => {
  const t = p.tanggalBayar ? Date.parse(p.tanggalBayar) : NaN;
  return Number.isNaN(t) ? 0 : t;
};

/** The payments oldest first, as the verification history reads them. */
export function paymentsInOrder(list: readonly Pembayaran[]): Pembayaran[] {
  return [...list].sort((a, b) => time(a) - time(b));
}

export function PaymentsCard({ nota }: { nota: Nota }) {
  const payments = paymentsInOrder(nota.pembayaran ?? []);
  const proofs: GalleryEntry[] = [];
  const proofIndex = new Map<string, number>();
  payments.forEach((p) => {
    if (!p.buktiTransfer) return;
    proofIndex.set(p.id, proofs.length);
    proofs.push({ src: p.buktiTransfer, label: `Bukti Pembayaran ${proofs.length + 1}` });
  });
  return (
    <Card>
      <CardHeader>
        <CardTitle>Riwayat Verifikasi Pembayaran ({payments.length})</CardTitle>
      </CardHeader>
      <CardContent className="space-y-3">
        {payments.map((p, i) => {
          const verified = !!p.verifiedAt;
          const waiting = !!p.needsVerification && !verified;
          const at = proofIndex.get(p.id);
          return (
            <div
              key={p.id}
              data-testid="payment-entry"
              className={cn("space-y-2 rounded-lg border p-4", waiting ? "border-yellow-300 bg-yellow-50 dark:bg-yellow-950/30" : "border-green-300 bg-green-50 dark:bg-green-950/30")}
            >
              <div className="flex flex-wrap items-center gap-2 text-sm">
                <span className="font-semibold">Verifikasi {i + 1}</span>
                <span>—</span>
                <span>{formatDate(p.tanggalBayar, STAMP)}</span>
                <Badge variant="outline">{p.metodeBayar === "transfer" ? "Transfer" : "Cash"}</Badge>
                {verified ? (
                  <Badge className="border-transparent bg-green-600 text-white">✓ Terverifikasi</Badge>
                ) : (
                  <Badge className="border-transparent bg-yellow-500 text-white">⏳ Menunggu Verifikasi</Badge>
                )}
                {p.paidByUser?.nama && <span className="text-muted-foreground">oleh {p.paidByUser.nama}</span>}
              </div>
              <div className="text-xl font-bold">{formatCurrency(numberOr0(p.jumlahBayar))}</div>
              {verified && <div className="text-sm text-muted-foreground">Diverifikasi: {formatDate(p.verifiedAt, STAMP)}</div>}
              {p.buktiTransfer && at !== undefined && (
                <div className="space-y-1">
                  <div className="text-sm font-medium">Bukti pembayaran</div>
                  <ZoomableImage
                    src={p.buktiTransfer}
                    alt={`Bukti Pembayaran ${at + 1}`}
                    title={`Bukti Pembayaran ${at + 1} — ${nota.noNota}`}
                    gallery={proofs}
                    index={at}
                    className="w-64"
                  />
                </div>
              )}
              {p.potongan && p.potongan.length > 0 && (
                <div className="text-sm">
                  <div className="font-medium">Potongan:</div>
                  {p.potongan.map((c, k) => (
                    <div key={c.id ?? k}>
                      {k + 1}. {c.jenisPotongan} — {formatCurrency(numberOr0(c.nominal))}
                      {c.keterangan ? ` (${c.keterangan})` : ""}
                    </div>
                  ))}
                </div>
              )}
              {p.keterangan && <div className="text-sm text-muted-foreground">{p.keterangan}</div>}
            </div>
          );
        })}
      </CardContent>
    </Card>
  );
}

function ApprovalLine({ a }: { a: NotaApproval }) {
  const note = getApprovalNote(a);
  const revision = a.status !== "approved" && a.status !== "rejected";
  return (
    <div className="space-y-1 rounded-md border p-3 text-sm">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium">{a.user?.nama || "Unknown"}</span>
        {a.status === "approved" ? (
          <Badge className="border-transparent bg-green-600 text-white">Approved</Badge>
        ) : a.status === "rejected" ? (
          <Badge variant="destructive">Rejected</Badge>
        ) : (
          <Badge className="border-transparent bg-amber-500 text-white">Request Revision</Badge>
        )}
        {a.approvedAt && <span className="text-muted-foreground">{formatDate(a.approvedAt, STAMP)}</span>}
      </div>
      {revision ? (
        <div>
          <span className="font-medium">Catatan revisi:</span> {note || "—"}
        </div>
      ) : (
        note && <div className="text-muted-foreground">{note}</div>
      )}
    </div>
  );
}

export function ApprovalsCard({ approvals }: { approvals: NotaApproval[] }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Riwayat Approval</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2">
        {approvals.map((a, i) => (
          <ApprovalLine key={a.id ?? i} a={a} />
        ))}
      </CardContent>
    </Card>
  );
}
