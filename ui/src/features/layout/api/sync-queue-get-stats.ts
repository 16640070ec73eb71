import { invokeIfRegistered, type Optional } from "@/shell";

export interface SyncCounts {
  pending: number;
  syncing: number;
  failed: number;
  completed: number;
}

function count(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0;
}

/** The four counts of a stats answer or a "sync:queue-changed" payload; a missing one is 0. */
export function readSyncCounts(payload: unknown): SyncCounts {
  const p = (typeof payload === "object" && payload !== null ? payload : {}) as Record<string, unknown>;
  return { pending: count(p.pending), syncing: count(p.syncing), failed: count(p.failed), completed: count(p.completed) };
}

/** The sync queue's counts by status; unavailable until the sync commands land. */
export async function getSyncQueueStats(): Promise<Optional<SyncCounts>> {
  const r = await invokeIfRegistered<unknown>("sync_queue_get_stats");
  return r.available ? { available: true, value: readSyncCounts(r.value) } : r;
}
