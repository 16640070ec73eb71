import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronDownIcon, ChevronRightIcon, Loader2Icon, PencilIcon, PlusIcon, ShieldCheckIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import type * as React from "react";
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Collapsible, CollapsibleContent, CollapsibleTrigger, Skeleton } from "@/components/ui/small";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { Textarea } from "@/components/ui/textarea";
import { notaKeys } from "@/entities/nota/keys";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { formatCurrency, formatDate } from "@/lib/format";
import { readNumber } from "@/lib/numbers";
import { toast } from "@/lib/toast";
import { notaService } from "../../api/nota-service";
import { useNota } from "../../api/queries";
import type { Nota } from "../../api/types";
import { canKoreksiNota, MetodeBayarLabels } from "../../lib/labels";
import {
  canRemoveKoreksiItem,
  canSubmitMetode,
  isSameMethodRefusal,
  koreksiActionLabel,
  koreksiSelisih,
  metodeFormFor,
  type MetodeForm,
} from "../../lib/koreksi-rules";
import { NotaItemsTable } from "../nota-items-table";
import { KoreksiAddReflasDialog } from "./koreksi-add-reflas-dialog";
import { KoreksiMetodeDialog, type ChosenPayment } from "./koreksi-metode-dialog";

export interface KoreksiNotaDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  nota: Nota | null | undefined;
  onSuccess?: () => void;
}

interface KoreksiEntry {
  id?: string;
  createdAt?: string;
  createdBy?: string;
  createdByNama?: string;
  action?: string;
  totalTagihanBefore?: number;
  totalTagihanAfter?: number;
}

/** The command texts arrive as plain text: the fixed sentence leads, the server's reason follows. */
function failed(fallback: string, error: unknown) {
  if (error instanceof Error) toast.error(error.message || fallback);
  else toast.error(fallback, { description: getErrorMessage(error, "") || undefined });
}

export function KoreksiNotaDialog({ open, onOpenChange, nota: given, onSuccess }: KoreksiNotaDialogProps) {
  const client = useQueryClient();
  const id = given?.id ?? "";
  const query = useNota(id || undefined, open);
  const nota = query.data ?? given;
  const [historyOpen, setHistoryOpen] = useState(false);
  const [toRemove, setToRemove] = useState<{ id: string; noReflas: string } | null>(null);
  const [removeNote, setRemoveNote] = useState("");
  const [adding, setAdding] = useState(false);
  const [payment, setPayment] = useState<ChosenPayment | null>(null);
  const [form, setForm] = useState<MetodeForm>(metodeFormFor(null));

  // The history starts folded each time the dialog opens.
  const [wasOpen, setWasOpen] = useState(open);
  if (wasOpen !== open) {
    setWasOpen(open);
    if (open) setHistoryOpen(false);
  }

  const history = useQuery({
    queryKey: notaKeys.koreksiHistory(id),
    queryFn: async () => {
      const answer = await notaService.getKoreksiHistory(id);
      return Array.isArray(answer) ? (answer as KoreksiEntry[]) : [];
    },
    enabled: open && !!id && historyOpen,
  });

  const refresh = async () => {
    await Promise.all([client.invalidateQueries({ queryKey: notaKeys.one(id) }), client.invalidateQueries({ queryKey: notaKeys.lists })]);
    void query.refetch();
  };
  const done = (message: string) => {
    toast.success(message);
    void refresh();
    onSuccess?.();
  };

  // Each correction is one action: sent again after a lost answer, it is applied once.
  const actionKeys = useActionKeys();
  const settle = (_answer: unknown, error: unknown) => actionKeys.settle(error ?? undefined);
  const remove = useMutation({
    mutationFn: (v: { itemId: string; catatan: string }) =>
      notaService.koreksiRemoveItem(id, v.itemId, v.catatan || null, actionKeys.keyFor({ id, remove: v })),
    onSettled: settle,
    retry: false,
    onSuccess: () => {
      setToRemove(null);
      setRemoveNote("");
      done("Item berhasil dihapus dari nota (koreksi tercatat untuk audit)");
    },
    onError: (e) => failed("Gagal koreksi hapus item", e),
  });
  const add = useMutation({
    mutationFn: (v: { ids: string[]; catatan: string }) =>
      notaService.koreksiAddItems(id, v.ids, v.catatan || null, actionKeys.keyFor({ id, add: v })),
    onSettled: settle,
    retry: false,
    onSuccess: () => {
      setAdding(false);
      done("Item berhasil ditambahkan ke nota (koreksi tercatat untuk audit)");
    },
    onError: (e) => failed("Gagal koreksi tambah item", e),
  });
  const metode = useMutation({
    mutationFn: async (v: { pembayaranId: string; form: MetodeForm }) => {
      try {
        await notaService.koreksiMetodePembayaran(
          id,
          v.pembayaranId,
          {
            metodeBayarBaru: v.form.metodeBayarBaru,
            bankAccountId: v.form.metodeBayarBaru === "transfer" ? v.form.bankAccountId : null,
            catatan: v.form.catatan.trim(),
          },
          actionKeys.keyFor({ id, metode: v }),
        );
      } catch (error) {
        // The payment already has that method: nothing is left to correct.
        if (!isSameMethodRefusal(error)) throw error;
      }
    },
    onSettled: settle,
    retry: false,
    onSuccess: () => {
      setPayment(null);
      setForm(metodeFormFor(null));
      done("Metode pembayaran berhasil dikoreksi");
    },
    onError: (e) => {
      failed("Gagal koreksi metode pembayaran", e);
      // The server may have made the change before failing: show what it holds now.
      void refresh();
    },
  });

  if (!nota) return null;
  const items = nota.items ?? [];
  const payments = nota.pembayaran ?? [];
  const removable = canRemoveKoreksiItem(nota);
  const selisih = koreksiSelisih(nota);
  const close = () => onOpenChange(false);

  let body: React.ReactNode;
  if (!query.data && query.isLoading) {
    body = (
      <div className="space-y-2">
        <Skeleton className="h-24 w-full" />
        <Skeleton className="h-24 w-full" />
      </div>
    );
  } else if (!canKoreksiNota(nota)) {
    body = (
      <div className="space-y-3 text-sm">
        <p>
          Koreksi hanya untuk nota dengan status <strong>Lunas</strong>, <strong>Siap Bayar</strong>, atau <strong>Sebagian</strong>.
        </p>
        <p>
          Status saat ini: <strong>{nota.status}</strong>
        </p>
        <Button variant="outline" onClick={close}>
          Tutup
        </Button>
      </div>
    );
  } else {
    body = (
      <div className="space-y-4">
        <div className="flex items-center justify-between">
          <h3 className="font-semibold">Daftar Reflas ({items.length})</h3>
          <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
            <PlusIcon />
            Tambah Reflas
          </Button>
        </div>
        {items.length === 1 && <p className="text-sm text-amber-700">Minimal 1 item harus ada. Hapus item terakhir tidak diperbolehkan.</p>}
        <NotaItemsTable
          items={items}
          tableTestId="koreksi-items"
          action={(item) => (
            <Button
              variant="ghost"
              size="icon"
              className="size-8 text-destructive"
              disabled={!removable || remove.isPending}
              title={removable ? "Hapus dari nota (koreksi)" : "Minimal 1 item"}
              aria-label={removable ? "Hapus dari nota (koreksi)" : "Minimal 1 item"}
              onClick={() => setToRemove({ id: item.id, noReflas: item.noReflas ?? "" })}
            >
              <Trash2Icon />
            </Button>
          )}
        />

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

        {payments.length > 0 && (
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
                          onClick={() => {
                            setPayment({ id: p.id, oldMethod: p.metodeBayar ?? "" });
                            setForm(metodeFormFor(p.metodeBayar));
                          }}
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
        )}

        <Collapsible open={historyOpen} onOpenChange={setHistoryOpen}>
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
      </div>
    );
  }

  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent className="flex max-h-[90vh] w-[95vw] max-w-[1280px] flex-col sm:max-w-[1280px]">
          <DialogHeader>
            <DialogTitle>Koreksi Nota</DialogTitle>
            <DialogDescription>
              Tambah atau hapus item reflas pada nota {nota.noNota}. Pembayaran tidak diubah; hanya total tagihan yang dihitung ulang.
            </DialogDescription>
          </DialogHeader>
          <div className="min-h-0 flex-1 space-y-4 overflow-y-auto pr-1">
            <div className="flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-950/30 dark:text-amber-200">
              <ShieldCheckIcon className="mt-0.5 size-4 shrink-0" />
              <span>Setiap koreksi tercatat untuk audit: siapa melakukan, kapan, dan data sebelum koreksi. Riwayat dapat dilihat di bawah.</span>
            </div>
            {body}
          </div>
          {canKoreksiNota(nota) && (
            <DialogFooter>
              <Button variant="outline" onClick={close}>
                Tutup
              </Button>
            </DialogFooter>
          )}
        </DialogContent>
      </Dialog>

      <AlertDialog open={toRemove !== null} onOpenChange={(o) => !o && !remove.isPending && setToRemove(null)}>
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
              value={removeNote}
              onChange={(e) => setRemoveNote(e.target.value)}
            />
          </div>
          <AlertDialogFooter>
            <Button variant="outline" disabled={remove.isPending} onClick={() => setToRemove(null)}>
              Batal
            </Button>
            <Button
              variant="destructive"
              disabled={remove.isPending}
              onClick={() => toRemove && remove.mutate({ itemId: toRemove.id, catatan: removeNote })}
            >
              {remove.isPending && <Loader2Icon className="animate-spin" />}
              Hapus (koreksi)
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>

      <KoreksiMetodeDialog
        payment={payment}
        form={form}
        running={metode.isPending}
        onFormChange={setForm}
        onClose={() => {
          setPayment(null);
          setForm(metodeFormFor(null));
        }}
        onSubmit={() => payment && canSubmitMetode(form, metode.isPending) && metode.mutate({ pembayaranId: payment.id, form })}
      />

      <KoreksiAddReflasDialog
        open={open && adding}
        supplierId={nota.supplier?.id || nota.supplierId || undefined}
        supplierNama={nota.supplier?.nama ?? ""}
        running={add.isPending}
        onClose={() => setAdding(false)}
        onSubmit={async (ids, catatan) => {
          try {
            await add.mutateAsync({ ids, catatan });
            return true;
          } catch {
            return false;
          }
        }}
      />
    </>
  );
}
