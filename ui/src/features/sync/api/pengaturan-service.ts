import { invoke } from "@/shell";

// Every failing call is logged under the method's name and passed on unchanged (command errors
// are plain texts).
async function logged<T>(method: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(`[PENGATURAN-SERVICE] Error in ${method}:`, error);
    throw error;
  }
}

// Sends every failed change again, however often it was tried: the user asked for it.
const EVERY_FAILED_ROW = Number.MAX_SAFE_INTEGER;

export const pengaturanService = {
  getSyncStatus: () => logged("getSyncStatus", () => invoke("get_sync_status")),
  triggerSync: () =>
    logged("triggerSync", async () => {
      await invoke("sync_queue_retry_failed", { maxRetries: EVERY_FAILED_ROW });
      return invoke("trigger_sync");
    }),
  getSyncConflicts: () => logged("getSyncConflicts", () => invoke("conflict_get_unresolved")),
  clearSyncData: () => logged("clearSyncData", () => invoke("clear_sync_data")),
  clearSyncConflicts: () => logged("clearSyncConflicts", () => invoke("clear_sync_conflicts")),
};
