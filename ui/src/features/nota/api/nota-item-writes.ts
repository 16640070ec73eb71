import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { notaDecisionKeys, notaKeys } from "@/entities/nota/keys";
import { reflasKeys } from "@/entities/reflas/api";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { useWrite } from "@/lib/use-write";
import { notaService } from "./nota-service";
import type { Nota, NotaItem } from "./types";
import { refreshAfterWrite } from "@/lib/write-refresh";

// The writes on a draft's date and deliveries, and what each refreshes: the nota, every list and
// the approval lists; a delivery taken onto the nota leaves the reflas lists too.

/** What an edit of a draft changes; `reflas` when deliveries were taken onto it. */
export const notaEditKeys = (notaId: string, reflas: boolean): QueryKey[] => [...notaDecisionKeys(notaId), ...(reflas ? [reflasKeys.all] : [])];

function useRefresh() {
  const client = useQueryClient();
  return (keys: readonly QueryKey[]) => refreshAfterWrite(client, keys);
}

/** The edit dialog's writes: its date, and removing or adding deliveries. */
export function useEditNotaWrites(notaId: string, on: { saved: () => void; removed: () => void; added: () => void }) {
  const refresh = useRefresh();
  const save = useMutation({
    mutationFn: (value: string) => notaService.updateNota(notaId, { tanggalNota: value }),
    onSuccess: () => {
      toast.success("Nota berhasil diperbarui");
      void refresh(notaEditKeys(notaId, false));
      on.saved();
    },
    onError: (error) => {
      console.error("Error updating nota:", error);
      toast.error(getErrorMessage(error, "Gagal memperbarui nota"));
    },
  });
  const remove = useMutation({
    mutationFn: (item: NotaItem) => notaService.removeNotaItem(notaId, item.id),
    onSuccess: (_r, item) => {
      toast.success(`Reflas ${item.noReflas ?? ""} berhasil dihapus dari nota`);
      on.removed();
      void refresh(notaEditKeys(notaId, false));
    },
    onError: (error) => {
      console.error("Error removing item:", error);
      toast.error(getErrorMessage(error, "Gagal menghapus item"));
    },
  });
  const add = useMutation({
    mutationFn: (ids: string[]) => notaService.addNotaItems(notaId, ids),
    onSuccess: (_r, ids) => {
      toast.success(`${ids.length} reflas berhasil ditambahkan ke nota`);
      on.added();
      void refresh(notaEditKeys(notaId, true));
    },
    onError: (error) => {
      console.error("Error adding items:", error);
      toast.error(getErrorMessage(error, "Gagal menambah item"));
    },
  });
  return { save, remove, add };
}

/** The approval window's changes to the nota's deliveries. */
export function useApprovalItemWrites(notaId: string, on: { added: () => void; removed: () => void }) {
  const refresh = useRefresh();
  const add = useMutation({
    mutationFn: (ids: string[]) => notaService.addNotaItems(notaId, ids),
    onSuccess: () => {
      toast.success("Item reflas berhasil ditambahkan ke nota");
      void refresh([reflasKeys.all]);
      on.added();
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal menambah item reflas")),
  });
  const remove = useMutation({
    mutationFn: (itemId: string) => notaService.removeNotaItem(notaId, itemId),
    onSuccess: () => {
      void refresh([notaKeys.one(notaId), notaKeys.lists]);
      toast.success("Item reflas berhasil dihapus dari nota");
      on.removed();
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal menghapus item dari nota")),
  });
  return { add, remove };
}

/** What a change seen from the approval list refreshes: its lists, the menu's mark, every nota list. */
export const approvalListKeys = [notaKeys.approval, notaKeys.approvalPending, notaKeys.lists] as const;

/** Deleting a draft from the approval list. */
export function useApprovalListDelete(deleted: () => void) {
  const refresh = useRefresh();
  return useMutation({
    mutationFn: (nota: Nota) => notaService.deleteNota(nota.id),
    onSuccess: () => {
      void refresh(approvalListKeys);
      toast.success("Nota berhasil dihapus (soft delete)");
      deleted();
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal menghapus nota")),
  });
}

/** The detail page's removal of one delivery from its nota. */
export function useRemoveNotaItem(notaId: string, done: () => void) {
  return useWrite({
    run: (row: { itemId: string }) => notaService.removeNotaItem(notaId, row.itemId),
    invalidates: [notaKeys.one(notaId), notaKeys.lists],
    success: "Item reflas berhasil dihapus dari nota",
    fallback: "Gagal menghapus item dari nota",
    onDone: done,
  });
}

/** The list's soft delete of a nota. */
export function useDeleteNota(done: () => void) {
  return useWrite({
    run: (n: Nota) => notaService.deleteNota(n.id),
    invalidates: [notaKeys.lists],
    success: "Nota berhasil dihapus (soft delete)",
    fallback: "Gagal menghapus nota",
    onDone: done,
  });
}
