import { invoke } from "@/shell";
import { readSyncCounts, type SyncCounts } from "@/stores/sync-counts";

/** The queue's counts by status; a count the answer lacks is 0. */
export async function fetchSyncQueueStats(): Promise<SyncCounts> {
  return readSyncCounts(await invoke("sync_queue_get_stats", {}));
}

/** The counts and the other users' unsent changes, which clearing the queue leaves. */
export async function fetchClearingCounts(): Promise<SyncCounts & { others: number }> {
  const answer = await invoke("sync_queue_get_stats", {});
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const others = typeof a.others === "number" && Number.isFinite(a.others) && a.others > 0 ? Math.floor(a.others) : 0;
  return { ...readSyncCounts(answer), others };
}
