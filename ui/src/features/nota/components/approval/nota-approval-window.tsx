import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { CheckIcon, ImageIcon, PencilIcon, RefreshCwIcon, Trash2Icon } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { Button } from "@/components/ui/button";
import { OfflineMoneyNotice } from "@/components/ui/composites";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Skeleton } from "@/components/ui/small";
import { reflasKeys } from "@/entities/reflas/api";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { closeAllChildWindows, isStandaloneWindow, openStandaloneWindow } from "@/lib/windows";
import { closeWindow } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";
import { notaService } from "../../api/nota-service";
import { useNota } from "../../api/queries";
import { getReflasById, getReflasByIds } from "../../api/reflas";
import { approvalFlags, highlightedRows, requiredApprovalsOf, revisionNotes, revisionRequestNote, rowLabel } from "../../lib/approval-rules";
import { useNotaApprovalActions, refreshApproval, type DecisionInput } from "../../hooks/use-nota-approval-actions";
import { ReflasPickerDialog } from "../reflas-picker-dialog";
import { DecisionDialog, type DecisionKind } from "./decision-dialogs";
import { NotaApprovalPreview, previewRows, type PreviewRow } from "./nota-approval-preview";

const PLACEHOLDER = "/placeholder/reflas.png";

function openPhoto(src: string, title: string) {
  try {
    openStandaloneWindow("/image-viewer", { src, title }, { title, width: 900, height: 700 });
  } catch (error) {
    toast.error(getErrorMessage(error, "Gagal membuka jendela baru"));
  }
}

export function NotaApprovalWindow({ notaId, isOnline }: { notaId: string; isOnline: boolean }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const nota = useNota(notaId);
  // The checks are of the rows as they were read: a nota changed since is checked again.
  const [checks, setChecks] = useState<{ of: string | null; ids: ReadonlySet<string> }>({ of: null, ids: new Set() });
  const version = nota.data?.updatedAt ?? null;
  const checked: ReadonlySet<string> = checks.of === version ? checks.ids : new Set();
  const [marked, setMarked] = useState<string[]>([]);
  const [revisionRequested, setRevisionRequested] = useState(false);
  const [dialog, setDialog] = useState<DecisionKind | null>(null);
  const [notesOpen, setNotesOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [toRemove, setToRemove] = useState<PreviewRow | null>(null);

  const { refetch } = nota;
  useEffect(() => {
    const onFocus = () => void refetch();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [refetch]);

  const data = nota.data;
  const reflasIds = useMemo(() => (data?.items ?? []).map((i) => i.reflasId).filter((id): id is string => !!id), [data]);
  const deliveries = useQuery({
    queryKey: reflasKeys.ofNota(notaId, reflasIds),
    queryFn: () => getReflasByIds(reflasIds),
    enabled: reflasIds.length > 0,
  });

  // After a decision the window has done its work: it closes with the windows it opened.
  const successStep = async () => {
    await refreshApproval(queryClient, notaId);
    await closeAllChildWindows();
    if (isStandaloneWindow()) await closeWindow().catch(() => {});
    else void navigate({ to: "/nota/approval", search: {} });
  };
  const { decide, isPending } = useNotaApprovalActions(
    (input: DecisionInput) => {
      setDialog(null);
      if (input.decision === "revision") {
        setRevisionRequested(true);
        setMarked([]);
      }
      void successStep();
    },
    // A refusal may mean the nota changed since it was read: read it again.
    () => void refetch(),
  );

  const add = useMutation({
    mutationFn: (ids: string[]) => notaService.addNotaItems(notaId, ids),
    onSuccess: () => {
      toast.success("Item reflas berhasil ditambahkan ke nota");
      setAddOpen(false);
      void queryClient.invalidateQueries({ queryKey: ["reflas"] });
      void successStep();
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal menambah item reflas")),
  });
  const remove = useMutation({
    mutationFn: (itemId: string) => notaService.removeNotaItem(notaId, itemId),
    onSuccess: () => {
      void queryClient.invalidateQueries({ queryKey: ["nota", notaId] });
      void queryClient.invalidateQueries({ queryKey: ["notas"] });
      toast.success("Item reflas berhasil dihapus dari nota");
      setToRemove(null);
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal menghapus item dari nota")),
  });

  if (nota.isLoading) {
    return (
      <div className="space-y-3" data-testid="nota-approval-window">
        <Skeleton className="h-8 w-72" />
        <Skeleton className="h-96 w-full" />
      </div>
    );
  }
  if (nota.isError) {
    const notFound = getErrorMessage(nota.error) === "Nota not found";
    return (
      <div className="space-y-3 p-6 text-center" data-testid="nota-approval-window">
        <p>{notFound ? "Nota tidak ditemukan." : "Gagal memuat nota. Periksa koneksi lalu coba lagi."}</p>
        {!notFound && <Button onClick={() => void refetch()}>Coba lagi</Button>}
      </div>
    );
  }
  if (!data) return <p className="p-6 text-center">Nota tidak ditemukan.</p>;

  const itemIds = new Set((data.items ?? []).map((i) => i.id));
  const checkedCount = [...checked].filter((id) => itemIds.has(id)).length;
  const f = approvalFlags(data, user, checkedCount, revisionRequested);
  const rows = previewRows(data, deliveries.data ?? new Map());
  const notes = revisionNotes(data);
  const highlighted = f.isCreator ? highlightedRows(notes) : undefined;
  const itemCount = data.items?.length ?? 0;
  const anyAction = f.canDecide || f.canRemoveItems || f.canEditItems || rows.some((r) => !!r.reflasId);

  const showPhotos = async (row: PreviewRow) => {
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
  };

  const renderActions = (row: PreviewRow) => {
    const label = rowLabel(row.rowNumber, row.noReflas, row.millKode);
    const isChecked = checked.has(row.itemId);
    const rawHalf = row.split === "mentah";
    return (
      <div className="flex items-center gap-0.5">
        {f.canDecide && (
          <Button
            size="sm"
            variant="outline"
            className="h-6 px-1.5 text-[10px]"
            onClick={() => {
              setMarked([label]);
              setDialog("revision");
            }}
          >
            Rev
          </Button>
        )}
        {!rawHalf && f.canRemoveItems && (
          <Button size="icon" variant="ghost" className="size-6" title="Hapus" aria-label="Hapus" onClick={() => setToRemove(row)}>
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
          <Button size="icon" variant="ghost" className="size-6" title="Lihat foto reflas" aria-label="Lihat foto reflas" onClick={() => void showPhotos(row)}>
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
            onClick={() =>
              setChecks((c) => {
                const next = new Set(c.of === version ? c.ids : []);
                if (next.has(row.itemId)) next.delete(row.itemId);
                else next.add(row.itemId);
                return { of: version, ids: next };
              })
            }
          >
            <CheckIcon className="size-3.5" />
          </Button>
        )}
      </div>
    );
  };

  const submitDecision = (kind: DecisionKind, catatan: string) => {
    if (kind === "approve") {
      if (f.openRevision) {
        toast.error("Tidak bisa approve", { description: "Masih ada permintaan revisi. Selesaikan revisi terlebih dahulu." });
        return;
      }
      decide({ decision: "approve", notaId, catatan: catatan.trim() ? catatan : null, updatedAt: data.updatedAt ?? null });
    } else if (kind === "reject") {
      if (!f.hasRevisionStep) {
        toast.error("Tidak bisa tolak", { description: "Tolak nota hanya bisa dilakukan jika sudah ada revisi terlebih dahulu." });
        return;
      }
      decide({ decision: "reject", notaId, catatan });
    } else {
      decide({ decision: "revision", notaId, catatan: revisionRequestNote(catatan, marked) });
    }
  };

  const approveTitle = f.openRevision
    ? "Tidak bisa approve selama masih ada revisi."
    : !f.allChecked
      ? `Centang semua baris terlebih dahulu (${checkedCount}/${itemCount})`
      : undefined;

  return (
    <div className="space-y-4" data-testid="nota-approval-window">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h1 className="text-xl font-bold">Preview Nota - {data.noNota}</h1>
          <p className="text-sm text-muted-foreground">Preview dokumen nota untuk proses approval</p>
        </div>
        <Button variant="outline" onClick={() => void refetch()} disabled={nota.isFetching}>
          <RefreshCwIcon className={cn(nota.isFetching && "animate-spin")} />
          {nota.isFetching ? "Refreshing..." : "Refresh"}
        </Button>
      </div>
      <OfflineMoneyNotice
        isOnline={isOnline}
        message="Total tagihan & aksi approval perlu koneksi online. Saat offline angka bisa tidak lengkap dan approval tidak tersimpan."
      />
      {anyAction && (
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
      )}
      <div className="overflow-x-auto rounded-md border bg-muted/30 p-2">
        <NotaApprovalPreview nota={data} rows={rows} renderActions={anyAction ? renderActions : undefined} highlighted={highlighted} />
      </div>

      {dialog === null && (
        <div className="sticky bottom-0 flex flex-wrap items-center justify-end gap-2 border-t bg-background py-3" data-testid="approval-actions">
          {f.canEditItems && (
            <Button variant="outline" onClick={() => setAddOpen(true)} disabled={isPending}>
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
                onClick={() => setDialog("reject")}
              >
                Tolak
              </Button>
              <Button disabled={!f.canApprove || !f.allChecked || isPending} title={approveTitle} onClick={() => setDialog("approve")}>
                Approve
              </Button>
              {f.canMarkComplete && (
                <Button
                  variant="secondary"
                  disabled={isPending}
                  title={`Tandakan approval selesai (minimal ${requiredApprovalsOf(data)} approval dari approver berbeda). Nota status jadi Siap Bayar.`}
                  onClick={() => decide({ decision: "markComplete", notaId })}
                >
                  Tandakan Selesai
                </Button>
              )}
            </>
          ) : f.isCreator && f.openRevision ? (
            <>
              {notes.length > 0 && (
                <Button variant="outline" onClick={() => setNotesOpen(true)}>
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
      )}

      <DecisionDialog
        kind={dialog}
        onClose={() => {
          setDialog(null);
          setMarked([]);
        }}
        onSubmit={submitDecision}
        canSubmit={dialog === "approve" ? f.canApprove : dialog === "reject" ? f.canReject : true}
        isPending={isPending}
        markedLabels={marked}
      />
      <Dialog open={notesOpen} onOpenChange={setNotesOpen}>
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
      <ReflasPickerDialog
        variant="approval"
        open={addOpen && f.canEditItems}
        onOpenChange={setAddOpen}
        supplierId={data.supplier?.id ?? data.supplierId}
        supplierName={data.supplier?.nama || "-"}
        queryScope={[notaId]}
        isAdding={add.isPending}
        onAdd={(ids) => add.mutateAsync(ids)}
      />
      <ConfirmDeleteDialog
        open={toRemove !== null}
        title="Hapus Item Reflas?"
        description={
          <>
            {toRemove ? `${rowLabel(toRemove.rowNumber, toRemove.noReflas, toRemove.millKode)} akan dikeluarkan dari nota.` : "Item reflas ini akan dikeluarkan dari nota."}{" "}
            Nilai nota akan dihitung ulang. Status reflas akan dikembalikan ke &quot;Belum Dinota&quot; sehingga bisa dimasukkan ke nota lain.
          </>
        }
        isPending={remove.isPending}
        confirmLabel="Hapus Item"
        pendingLabel="Menghapus..."
        onConfirm={() => toRemove && remove.mutate(toRemove.itemId)}
        onCancel={() => !remove.isPending && setToRemove(null)}
      />
    </div>
  );
}
