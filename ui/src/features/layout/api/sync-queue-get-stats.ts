import { invokeIfRegistered, type Optional } from "@/shell";
import { readSyncCounts, type SyncCounts } from "@/stores/sync-counts";

/** The sync queue's counts by status; unavailable until the sync commands land. */
export async function getSyncQueueStats(): Promise<Optional<SyncCounts>> {
  const r = await invokeIfRegistered<unknown>("sync_queue_get_stats");
  return r.available ? { available: true, value: readSyncCounts(r.value) } : r;
}
