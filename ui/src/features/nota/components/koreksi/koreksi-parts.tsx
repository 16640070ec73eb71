import { ChevronDownIcon, ChevronRightIcon, Loader2Icon, PencilIcon } from "lucide-react";
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import { Collapsible, CollapsibleContent, CollapsibleTrigger, Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { Textarea } from "@/components/ui/textarea";
import { formatCurrency, formatDate } from "@/lib/format";
import { readNumber } from "@/lib/numbers";
import { useKoreksiHistory } from "../../api/koreksi-history";
import type { Nota, Pembayaran } from "../../api/types";
import { MetodeBayarLabels } from "../../lib/labels";
import { koreksiActionLabel, koreksiSelisih } from "../../lib/koreksi-rules";

// The parts of the correction dialog: its totals, its payments, its audit trail, its question.

export function KoreksiTotals({ nota }: { nota: Nota }) {
  const selisih = koreksiSelisih(nota);
  return (
    <div className="space-y-1 rounded-md border bg-muted/30 p-3 text-sm" data-testid="koreksi-totals">
      <div className="flex justify-between">
        <span>Total Nilai Reflas:</span>
        <span>{formatCurrency(readNumber(nota.totalNilaiReflas))}</span>
      </div>
      <div className="flex justify-between">
        <span>Total Harus Bayar:</span>
        <span className="font-semibold">{formatCurrency(readNumber(nota.totalHarusBayar))}</span>
      </div>
      <div className="flex justify-between">
        <span>Sudah Terbayar:</span>
        <span className="text-green-600">{formatCurrency(readNumber(nota.totalTerbayar))}</span>
      </div>
      {selisih !== 0 && (
        <div className="flex justify-between text-amber-700">
          <span>Selisih (terbayar vs tagihan):</span>
          <span>
            {formatCurrency(selisih)} {selisih > 0 ? "(kelebihan bayar)" : "(sisa tagihan)"}
          </span>
        </div>
      )}
    </div>
  );
}

/** The nota's payments, each with its "correct the method" button. */
export function KoreksiPayments({ payments, onCorrect }: { payments: Pembayaran[]; onCorrect: (p: Pembayaran) => void }) {
  if (payments.length === 0) return null;
  return (
    <div className="space-y-2">
      <Label>Pembayaran</Label>
      <div className="max-h-[180px] overflow-y-auto rounded-md border">
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Tanggal</TableHead>
              <TableHead>Jumlah</TableHead>
              <TableHead>Metode</TableHead>
              <TableHead>Keterangan</TableHead>
              <TableHead className="w-16">Aksi</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {payments.map((p) => (
              <TableRow key={p.id}>
                <TableCell>{formatDate(p.tanggalBayar, "dd MMM yyyy")}</TableCell>
                <TableCell>{formatCurrency(readNumber(p.jumlahBayar))}</TableCell>
                <TableCell>{(p.metodeBayar && MetodeBayarLabels[p.metodeBayar]) || p.metodeBayar || "-"}</TableCell>
                <TableCell>{p.keterangan || "-"}</TableCell>
                <TableCell>
                  <Button
                    variant="ghost"
                    size="icon"
                    className="size-8"
                    title="Koreksi metode pembayaran"
                    aria-label="Koreksi metode pembayaran"
                    onClick={() => onCorrect(p)}
                  >
                    <PencilIcon />
                  </Button>
                </TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </div>
    </div>
  );
}

/** The audit trail, folded until asked for. */
export function KoreksiHistory({ notaId, open, onOpenChange }: { notaId: string; open: boolean; onOpenChange: (open: boolean) => void }) {
  const history = useKoreksiHistory(notaId, open);
  const historyOpen = open;
  return (
    <Collapsible open={historyOpen} onOpenChange={onOpenChange}>
      <CollapsibleTrigger asChild>
        <Button variant="outline" className="w-full justify-start">
          {historyOpen ? <ChevronDownIcon /> : <ChevronRightIcon />}
          Riwayat koreksi (audit)
        </Button>
      </CollapsibleTrigger>
      <CollapsibleContent className="pt-2">
        {history.isLoading ? (
          <Skeleton className="h-16 w-full" />
        ) : (history.data ?? []).length === 0 ? (
          <p className="py-2 text-center text-sm text-muted-foreground">Belum ada riwayat koreksi.</p>
        ) : (
          <div className="max-h-[200px] overflow-y-auto rounded-md border" data-testid="koreksi-history">
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Waktu</TableHead>
                  <TableHead>Oleh</TableHead>
                  <TableHead>Aksi</TableHead>
                  <TableHead className="text-right">Sebelum</TableHead>
                  <TableHead className="text-right">Sesudah</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {(history.data ?? []).map((h, i) => (
                  <TableRow key={h.id ?? i}>
                    <TableCell>{formatDate(h.createdAt, "dd MMM yyyy HH:mm")}</TableCell>
                    <TableCell>{h.createdByNama || h.createdBy || "-"}</TableCell>
                    <TableCell>{koreksiActionLabel(h.action)}</TableCell>
                    <TableCell className="text-right">{formatCurrency(readNumber(h.totalTagihanBefore))}</TableCell>
                    <TableCell className="text-right">{formatCurrency(readNumber(h.totalTagihanAfter))}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          </div>
        )}
      </CollapsibleContent>
    </Collapsible>
  );
}

/** The question before a delivery leaves a paid nota, with its note for the audit. */
export function KoreksiRemoveDialog({
  toRemove,
  note,
  onNote,
  pending,
  onCancel,
  onConfirm,
}: {
  toRemove: { id: string; noReflas: string } | null;
  note: string;
  onNote: (note: string) => void;
  pending: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <AlertDialog open={toRemove !== null} onOpenChange={(o) => !o && !pending && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Koreksi: Hapus item dari nota?</AlertDialogTitle>
          <AlertDialogDescription>
            Reflas <strong>{toRemove?.noReflas}</strong> akan dihapus dari nota. Total tagihan akan dihitung ulang. Pembayaran tidak diubah. Aksi ini tercatat untuk audit.
          </AlertDialogDescription>
        </AlertDialogHeader>
        <div className="space-y-2">
          <Label htmlFor="koreksi-remove-note">Catatan (opsional, untuk audit)</Label>
          <Textarea
            id="koreksi-remove-note"
            rows={2}
            maxLength={500}
            placeholder="Alasan / catatan koreksi..."
            value={note}
            onChange={(e) => onNote(e.target.value)}
          />
        </div>
        <AlertDialogFooter>
          <Button variant="outline" disabled={pending} onClick={onCancel}>
            Batal
          </Button>
          <Button
            variant="destructive"
            disabled={pending}
            onClick={onConfirm}
          >
            {pending && <Loader2Icon className="animate-spin" />}
            Hapus (koreksi)
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
