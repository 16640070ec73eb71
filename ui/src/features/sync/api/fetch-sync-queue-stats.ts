import { invoke } from "@/shell";
import { readSyncCounts, type SyncCounts } from "@/stores/sync-counts";

/** The queue's counts by status; a count the answer lacks is 0. */
export async function fetchSyncQueueStats(): Promise<SyncCounts> {
  return readSyncCounts(await invoke("sync_queue_get_stats", {}));
}
