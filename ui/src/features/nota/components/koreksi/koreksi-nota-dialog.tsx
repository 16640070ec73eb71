import { PlusIcon, ShieldCheckIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import type * as React from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Skeleton } from "@/components/ui/small";
import { useKoreksiWrites } from "../../api/koreksi-writes";
import { useNota } from "../../api/queries";
import type { Nota } from "../../api/types";
import { canKoreksiNota } from "../../lib/labels";
import { canRemoveKoreksiItem } from "../../lib/koreksi-rules";
import { NotaItemsTable } from "../nota-items-table";
import { KoreksiAddReflasDialog } from "./koreksi-add-reflas-dialog";
import { KoreksiMetodeDialog, type ChosenPayment } from "./koreksi-metode-dialog";
import { KoreksiHistory, KoreksiPayments, KoreksiRemoveDialog, KoreksiTotals } from "./koreksi-parts";

export interface KoreksiNotaDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  nota: Nota | null | undefined;
  onSuccess?: () => void;
}

export function KoreksiNotaDialog({ open, onOpenChange, nota: given, onSuccess }: KoreksiNotaDialogProps) {
  const id = given?.id ?? "";
  const query = useNota(id || undefined, open);
  const nota = query.data ?? given;
  const [historyOpen, setHistoryOpen] = useState(false);
  const [toRemove, setToRemove] = useState<{ id: string; noReflas: string } | null>(null);
  const [removeNote, setRemoveNote] = useState("");
  const [adding, setAdding] = useState(false);
  const [payment, setPayment] = useState<ChosenPayment | null>(null);

  // The history starts folded each time the dialog opens.
  const [wasOpen, setWasOpen] = useState(open);
  if (wasOpen !== open) {
    setWasOpen(open);
    if (open) setHistoryOpen(false);
  }

  const { remove, add, metode } = useKoreksiWrites(id, {
    reread: () => void query.refetch(),
    done: () => onSuccess?.(),
    removed: () => {
      setToRemove(null);
      setRemoveNote("");
    },
    added: () => setAdding(false),
    metodeChanged: () => setPayment(null),
  });

  if (!nota) return null;
  const items = nota.items ?? [];
  const payments = nota.pembayaran ?? [];
  const removable = canRemoveKoreksiItem(nota);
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

        <KoreksiTotals nota={nota} />

        <KoreksiPayments
          payments={payments}
          onCorrect={(p) => setPayment({ id: p.id, oldMethod: p.metodeBayar ?? "" })}
        />

        <KoreksiHistory notaId={id} open={historyOpen} onOpenChange={setHistoryOpen} />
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

      <KoreksiRemoveDialog
        toRemove={toRemove}
        note={removeNote}
        onNote={setRemoveNote}
        pending={remove.isPending}
        onCancel={() => setToRemove(null)}
        onConfirm={() => toRemove && remove.mutate({ itemId: toRemove.id, catatan: removeNote })}
      />

      <KoreksiMetodeDialog
        key={payment?.id ?? ""}
        payment={payment}
        running={metode.isPending}
        onClose={() => setPayment(null)}
        onSubmit={(form) => payment && !metode.isPending && metode.mutate({ pembayaranId: payment.id, form })}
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
