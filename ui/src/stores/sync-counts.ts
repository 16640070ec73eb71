import { create } from "zustand";

// The sync queue's counts by status, as last read or announced. The header shows them, the
// poller and the "sync:queue-changed" event keep them fresh, and the sync page reloads its report
// when they move.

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

/** Changes not yet on the server: waiting, or being sent right now. */
export function unsentCount(c: SyncCounts): number {
  return c.pending + c.syncing;
}

interface SyncCountsState {
  counts: SyncCounts;
  setCounts: (counts: SyncCounts) => void;
}

const same = (a: SyncCounts, b: SyncCounts) =>
  a.pending === b.pending && a.syncing === b.syncing && a.failed === b.failed && a.completed === b.completed;

export const useSyncCountsStore = create<SyncCountsState>()((set, get) => ({
  counts: { pending: 0, syncing: 0, failed: 0, completed: 0 },
  setCounts: (counts) => {
    if (!same(get().counts, counts)) set({ counts });
  },
}));
