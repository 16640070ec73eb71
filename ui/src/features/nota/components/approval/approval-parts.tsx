import { CheckIcon, ImageIcon, PencilIcon, Trash2Icon } from "lucide-react";
import type * as React from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { openStandaloneWindow } from "@/lib/windows";
import { getReflasById } from "../../api/reflas";
import type { Nota } from "../../api/types";
import { requiredApprovalsOf, rowLabel, type ApprovalFlags } from "../../lib/approval-rules";
import type { DecisionInput } from "../../hooks/use-nota-approval-actions";
import type { DecisionKind } from "./decision-dialogs";
import type { PreviewRow } from "./nota-approval-preview";

// The parts of the approval window: a row's buttons, the hints, the decision bar, the revision
// notes and the question before a delivery leaves the nota.

const PLACEHOLDER = "/placeholder/reflas.png";

function openPhoto(src: string, title: string) {
  try {
    openStandaloneWindow("/image-viewer", { src, title }, { title, width: 900, height: 700 });
  } catch (error) {
    toast.error(getErrorMessage(error, "Gagal membuka jendela baru"));
  }
}

/** Opens the delivery's photos, each in a window of its own. */
async function showReflasPhotos(row: PreviewRow) {
  if (!row.reflasId) return;
  const suffix = row.noReflas ? ` — ${row.noReflas}` : "";
  try {
    const d = await getReflasById(row.reflasId);
    const photos = [
      [d.fotoReflas, "Foto Reflas"],
      [d.fotoSuratJalan, "Foto Surat Jalan"],
    ].filter(([src]) => !!src && src !== PLACEHOLDER) as [string, string][];
    if (photos.length === 0) toast.info(`Tidak ada foto untuk reflas${suffix}`);
    for (const [src, title] of photos) openPhoto(src, `${title}${suffix}`);
  } catch (error) {
    toast.error("Gagal memuat foto reflas", { description: getErrorMessage(error) });
  }
}

/** A row's buttons: revision, remove, edit, photos and the "checked" mark. */
export function RowActions({
  row,
  f,
  checked,
  onRevision,
  onRemove,
  onToggleChecked,
}: {
  row: PreviewRow;
  f: ApprovalFlags;
  checked: boolean;
  onRevision: (label: string) => void;
  onRemove: () => void;
  onToggleChecked: () => void;
}) {
  const label = rowLabel(row.rowNumber, row.noReflas, row.millKode);
  const isChecked = checked;
  const rawHalf = row.split === "mentah";
  return (
    <div className="flex items-center gap-0.5">
      {f.canDecide && (
        <Button
          size="sm"
          variant="outline"
          className="h-6 px-1.5 text-[10px]"
          onClick={() => onRevision(label)}
        >
          Rev
        </Button>
      )}
      {!rawHalf && f.canRemoveItems && (
        <Button size="icon" variant="ghost" className="size-6" title="Hapus" aria-label="Hapus" onClick={onRemove}>
          <Trash2Icon className="size-3.5 text-red-600" />
        </Button>
      )}
      {!rawHalf && f.canEditItems && row.reflasId && (
        <Button
          size="icon"
          variant="ghost"
          className="size-6"
          title="Edit"
          aria-label="Edit"
          onClick={() => {
            try {
              openStandaloneWindow("/reflas/edit", { reflasId: row.reflasId ?? "" }, { title: "Edit Reflas", label: `reflas-edit-${row.reflasId}`, width: 900, height: 760 });
            } catch (error) {
              toast.error(getErrorMessage(error, "Gagal membuka jendela baru"));
            }
          }}
        >
          <PencilIcon className="size-3.5" />
        </Button>
      )}
      {!rawHalf && row.reflasId && (
        <Button size="icon" variant="ghost" className="size-6" title="Lihat foto reflas" aria-label="Lihat foto reflas" onClick={() => void showReflasPhotos(row)}>
          <ImageIcon className="size-3.5" />
        </Button>
      )}
      {!rawHalf && f.canDecide && (
        <Button
          size="icon"
          variant={isChecked ? "default" : "outline"}
          className={cn("size-6", isChecked && "bg-emerald-600 hover:bg-emerald-700")}
          title={isChecked ? "Sudah diperiksa — klik untuk batal" : "Tandai sudah diperiksa"}
          aria-label={isChecked ? "Sudah diperiksa — klik untuk batal" : "Tandai sudah diperiksa"}
          aria-pressed={isChecked}
          onClick={onToggleChecked}
        >
          <CheckIcon className="size-3.5" />
        </Button>
      )}
    </div>
  );
}

/** What the row buttons do, for whoever may use them. */
export function ActionHints({ f }: { f: ApprovalFlags }) {
  return (
    <div className="rounded-md border border-blue-200 bg-blue-50 px-3 py-2 text-xs text-blue-900">
      <b>Info:</b>{" "}
      {f.canDecide && (
        <span>
          Tekan tombol <b>Rev</b> pada baris yang bermasalah untuk mengirim revisi spesifik per item.{" "}
        </span>
      )}
      {f.canRemoveItems && (
        <span>
          Tombol <b>Hapus</b> akan mengeluarkan reflas dari item nota.{" "}
        </span>
      )}
      {f.canEditItems && (
        <span>
          Tombol <b>Edit</b> membuka form edit reflas.
        </span>
      )}
    </div>
  );
}

/** The decisions the user may take now, or why there are none. */
export function DecisionBar({
  nota,
  notaId,
  f,
  checkedCount,
  itemCount,
  hasNotes,
  isPending,
  onAdd,
  onDialog,
  onNotes,
  decide,
}: {
  nota: Nota;
  notaId: string;
  f: ApprovalFlags;
  checkedCount: number;
  itemCount: number;
  hasNotes: boolean;
  isPending: boolean;
  onAdd: () => void;
  onDialog: (kind: DecisionKind) => void;
  onNotes: () => void;
  decide: (input: DecisionInput) => void;
}) {
  const approveTitle = f.openRevision
    ? "Tidak bisa approve selama masih ada revisi."
    : !f.allChecked
      ? `Centang semua baris terlebih dahulu (${checkedCount}/${itemCount})`
      : undefined;
  return (
    <div className="sticky bottom-0 flex flex-wrap items-center justify-end gap-2 border-t bg-background py-3" data-testid="approval-actions">
      {f.canEditItems && (
        <Button variant="outline" onClick={onAdd} disabled={isPending}>
          Tambah Reflas
        </Button>
      )}
      {f.canDecide ? (
        <>
          <p className="mr-auto max-w-xl text-xs text-muted-foreground">
            <b>Aturan:</b> Centang (✓) setiap baris sebelum Approve. Tidak bisa <b>Tolak</b> jika belum ada revisi, dan tidak bisa <b>Approve</b> jika
            masih ada revisi atau ada baris yang belum diperiksa.{" "}
            {itemCount > 0 && (
              <span data-testid="checked-count">
                ({checkedCount}/{itemCount} diperiksa)
              </span>
            )}
          </p>
          <Button
            variant="destructive"
            disabled={!f.canReject || isPending}
            title={f.canReject ? undefined : "Tolak hanya bisa jika sudah ada revisi."}
            onClick={() => onDialog("reject")}
          >
            Tolak
          </Button>
          <Button disabled={!f.canApprove || !f.allChecked || isPending} title={approveTitle} onClick={() => onDialog("approve")}>
            Approve
          </Button>
          {f.canMarkComplete && (
            <Button
              variant="secondary"
              disabled={isPending}
              title={`Tandakan approval selesai (minimal ${requiredApprovalsOf(nota)} approval dari approver berbeda). Nota status jadi Siap Bayar.`}
              onClick={() => decide({ decision: "markComplete", notaId })}
            >
              Tandakan Selesai
            </Button>
          )}
        </>
      ) : f.isCreator && f.openRevision ? (
        <>
          {hasNotes && (
            <Button variant="outline" onClick={onNotes}>
              Lihat Revisi
            </Button>
          )}
          <Button disabled={isPending} onClick={() => decide({ decision: "submitRevision", notaId })}>
            Ajukan Revisi
          </Button>
        </>
      ) : (
        <p className="text-sm text-muted-foreground">
          {f.isCreator
            ? "Anda adalah pembuat nota. Hanya admin lain yang dapat memberikan approval."
            : "Akses view-only. Hanya Admin/Owner yang dapat memberikan approval."}
        </p>
      )}
    </div>
  );
}

/** The reviewers' revision notes. */
export function RevisionNotesDialog({ open, onOpenChange, notes }: { open: boolean; onOpenChange: (open: boolean) => void; notes: string[] }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Catatan Revisi</DialogTitle>
          <DialogDescription>Detail perbaikan dari reviewer.</DialogDescription>
        </DialogHeader>
        {notes.length > 0 ? (
          <ul className="list-disc space-y-1 pl-5 text-sm whitespace-pre-wrap">
            {notes.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        ) : (
          <p className="text-sm text-muted-foreground">Belum ada catatan revisi.</p>
        )}
      </DialogContent>
    </Dialog>
  );
}

/** The question before a delivery leaves the nota. */
export function RemoveItemDialog({
  row,
  pending,
  onConfirm,
  onCancel,
}: {
  row: PreviewRow | null;
  pending: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}): React.ReactNode {
  const toRemove = row;
  return (
    <ConfirmDeleteDialog
      open={toRemove !== null}
      title="Hapus Item Reflas?"
      description={
        <>
          {toRemove ? `${rowLabel(toRemove.rowNumber, toRemove.noReflas, toRemove.millKode)} akan dikeluarkan dari nota.` : "Item reflas ini akan dikeluarkan dari nota."}{" "}
          Nilai nota akan dihitung ulang. Status reflas akan dikembalikan ke &quot;Belum Dinota&quot; sehingga bisa dimasukkan ke nota lain.
        </>
      }
      isPending={pending}
      confirmLabel="Hapus Item"
      pendingLabel="Menghapus..."
      onConfirm={onConfirm}
      onCancel={() => !pending && onCancel()}
    />
  );
}
