import { useMutation, useQueryClient } from "@tanstack/react-query";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { SYNC_CONFLICTS_KEY, SYNC_STATUS_KEY } from "../api/queries";
import { pengaturanService } from "../api/pengaturan-service";
import { syncResultText } from "../lib/labels";
import { refreshAfterWrite } from "@/lib/write-refresh";

// The clearing toasts read a `message` the way server bodies carry it; a command's plain-text
// error has none, so the fixed sentence shows.
function messageOf(error: unknown, fallback: string): string {
  if (typeof error === "object" && error !== null) {
    const e = error as { message?: unknown; error?: { message?: unknown } };
    if (typeof e.message === "string" && e.message) return e.message;
    if (typeof e.error?.message === "string" && e.error.message) return e.error.message;
  }
  return fallback;
}

/** The writes of the settings pages' sync section: never retried, a toast either way. */
export function usePengaturanMutations() {
  const client = useQueryClient();
  const reload = (...keys: (typeof SYNC_STATUS_KEY | typeof SYNC_CONFLICTS_KEY)[]) =>
    refreshAfterWrite(client, keys);

  const triggerSyncMutation = useMutation({
    mutationFn: async () => {
      const answer = await pengaturanService.triggerSync();
      const a = answer as { success?: unknown; message?: unknown } | null;
      if (a?.success === false) throw typeof a.message === "string" ? a.message : "Sync gagal";
      return answer;
    },
    retry: false,
    onSuccess: async (answer) => {
      await reload(SYNC_STATUS_KEY, SYNC_CONFLICTS_KEY);
      toast.success(syncResultText(answer));
    },
    onError: (error) => toast.error(getErrorMessage(error, "Gagal melakukan sync. Silakan coba lagi.")),
  });

  const clearSyncDataMutation = useMutation({
    mutationFn: pengaturanService.clearSyncData,
    retry: false,
    onSuccess: async () => {
      await reload(SYNC_STATUS_KEY, SYNC_CONFLICTS_KEY);
      toast.success("Data sync berhasil dibersihkan");
    },
    onError: (error) => toast.error(messageOf(error, "Gagal membersihkan data sync.")),
  });

  const clearSyncConflictsMutation = useMutation({
    mutationFn: pengaturanService.clearSyncConflicts,
    retry: false,
    onSuccess: async () => {
      await reload(SYNC_STATUS_KEY, SYNC_CONFLICTS_KEY);
      toast.success("Daftar konflik berhasil dibersihkan");
    },
    onError: (error) => toast.error(messageOf(error, "Gagal membersihkan daftar konflik.")),
  });

  return { triggerSyncMutation, clearSyncDataMutation, clearSyncConflictsMutation };
}
