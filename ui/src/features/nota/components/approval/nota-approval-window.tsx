import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { RefreshCwIcon } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { OfflineNotice } from "@/components/ui/composites";
import { Skeleton } from "@/components/ui/small";
import { reflasKeys } from "@/entities/reflas/api";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { closeAllChildWindows, isStandaloneWindow } from "@/lib/windows";
import { closeWindow } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";
import { useApprovalItemWrites } from "../../api/nota-item-writes";
import { useNota } from "../../api/queries";
import { getReflasByIds } from "../../api/reflas";
import { approvalFlags, highlightedRows, revisionNotes, revisionRequestNote } from "../../lib/approval-rules";
import { useNotaApprovalActions, refreshApproval, type DecisionInput } from "../../hooks/use-nota-approval-actions";
import { ReflasPickerDialog } from "../reflas-picker-dialog";
import { ActionHints, DecisionBar, RemoveItemDialog, RevisionNotesDialog, RowActions } from "./approval-parts";
import { DecisionDialog, type DecisionKind } from "./decision-dialogs";
import { NotaApprovalPreview, previewRows, type PreviewRow } from "./nota-approval-preview";
import { errorKind } from "@/shell/errors";

export function NotaApprovalWindow({ notaId }: { notaId: string }) {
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

  const { add, remove } = useApprovalItemWrites(notaId, {
    added: () => {
      setAddOpen(false);
      void successStep();
    },
    removed: () => setToRemove(null),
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
    const notFound = errorKind(nota.error) === "not_found";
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

  const renderActions = (row: PreviewRow) => (
    <RowActions
      row={row}
      f={f}
      checked={checked.has(row.itemId)}
      onRevision={(label) => {
        setMarked([label]);
        setDialog("revision");
      }}
      onRemove={() => setToRemove(row)}
      onToggleChecked={() =>
        setChecks((c) => {
          const next = new Set(c.of === version ? c.ids : []);
          if (next.has(row.itemId)) next.delete(row.itemId);
          else next.add(row.itemId);
          return { of: version, ids: next };
        })
      }
    />
  );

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
      <OfflineNotice
        message="Total tagihan & aksi approval perlu koneksi online. Saat offline angka bisa tidak lengkap dan approval tidak tersimpan."
      />
      {anyAction && <ActionHints f={f} />}
      <div className="overflow-x-auto rounded-md border bg-muted/30 p-2">
        <NotaApprovalPreview nota={data} rows={rows} renderActions={anyAction ? renderActions : undefined} highlighted={highlighted} />
      </div>

      {dialog === null && (
        <DecisionBar
          nota={data}
          notaId={notaId}
          f={f}
          checkedCount={checkedCount}
          itemCount={itemCount}
          hasNotes={notes.length > 0}
          isPending={isPending}
          onAdd={() => setAddOpen(true)}
          onDialog={setDialog}
          onNotes={() => setNotesOpen(true)}
          decide={decide}
        />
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
      <RevisionNotesDialog open={notesOpen} onOpenChange={setNotesOpen} notes={notes} />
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
      <RemoveItemDialog
        row={toRemove}
        pending={remove.isPending}
        onConfirm={() => toRemove && remove.mutate(toRemove.itemId)}
        onCancel={() => setToRemove(null)}
      />
    </div>
  );
}
