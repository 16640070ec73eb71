import { useMutation, useQueryClient } from "@tanstack/react-query";
import { notaKeys } from "@/entities/nota/keys";
import { isUnknownOutcome, UNKNOWN_OUTCOME, useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { CallError } from "@/shell/errors";
import { isSameMethodRefusal, type MetodeForm } from "../lib/koreksi-rules";
import { notaService } from "./nota-service";
import { refreshAfterWrite } from "@/lib/write-refresh";

/** What a correction changes: the nota and every list. */
export const koreksiKeys = (notaId: string) => [notaKeys.one(notaId), notaKeys.lists] as const;

/**
 * A command's failure: the fixed sentence leads, the server's reason follows. A lost answer is
 * told in its own words, so the user looks before correcting again.
 */
function failed(fallback: string, error: unknown) {
  if (isUnknownOutcome(error)) toast.error(getErrorMessage(error, UNKNOWN_OUTCOME));
  else if (error instanceof Error && !(error instanceof CallError)) toast.error(error.message || fallback);
  else toast.error(fallback, { description: getErrorMessage(error, "") || undefined });
}

/**
 * The corrections of a paid or payable nota. Each is one action: sent again after a lost answer,
 * it is applied once. `reread` reads the dialog's nota again after the lists are marked stale.
 */
export function useKoreksiWrites(
  id: string,
  on: { reread: () => void; done: () => void; removed: () => void; added: () => void; metodeChanged: () => void },
) {
  const client = useQueryClient();
  const refresh = async () => {
    await refreshAfterWrite(client, koreksiKeys(id));
    on.reread();
  };
  const done = (message: string) => {
    toast.success(message);
    void refresh();
    on.done();
  };
  const actionKeys = useActionKeys();
  const settle = (_answer: unknown, error: unknown) => actionKeys.settle(error ?? undefined);

  const remove = useMutation({
    mutationFn: (v: { itemId: string; catatan: string }) =>
      notaService.koreksiRemoveItem(id, v.itemId, v.catatan || null, actionKeys.keyFor({ id, remove: v })),
    onSettled: settle,
    retry: false,
    onSuccess: () => {
      on.removed();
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
      on.added();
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
      on.metodeChanged();
      done("Metode pembayaran berhasil dikoreksi");
    },
    onError: (e) => {
      failed("Gagal koreksi metode pembayaran", e);
      // The server may have made the change before failing: show what it holds now.
      void refresh();
    },
  });
  return { remove, add, metode };
}
