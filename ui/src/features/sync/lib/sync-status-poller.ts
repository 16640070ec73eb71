import type { SyncCounts } from "@/stores/sync-counts";

/** What the poller tells its listeners after each read. */
export interface SyncProgress {
  phase: "push" | "idle";
  itemsProcessed: number;
  itemsTotal: number;
}

export type ProgressListener = (progress: SyncProgress) => void;

/** The summary of one read of the counts. */
export function progressOf(c: SyncCounts): SyncProgress {
  if (c.pending > 0 || c.syncing > 0)
    return { phase: c.syncing > 0 ? "push" : "idle", itemsProcessed: 0, itemsTotal: c.pending + c.syncing };
  return { phase: "idle", itemsProcessed: 0, itemsTotal: 0 };
}

/**
 * The page's one background reader of the queue's counts. It keeps its timer, so `stop` ends
 * it and a second `start` replaces the first instead of adding another.
 */
export class SyncStatusPoller {
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly listeners = new Set<ProgressListener>();

  constructor(
    private readonly fetchStats: () => Promise<SyncCounts>,
    private readonly onCounts: (counts: SyncCounts) => void = () => {},
  ) {}

  start(intervalMs = 5000): void {
    this.stop();
    void this.updateStatus();
    this.timer = setInterval(() => void this.updateStatus(), intervalMs);
  }

  stop(): void {
    if (this.timer === null) return;
    clearInterval(this.timer);
    this.timer = null;
  }

  get isRunning(): boolean {
    return this.timer !== null;
  }

  onProgress(listener: ProgressListener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  notifyListeners(progress: SyncProgress): void {
    for (const l of [...this.listeners]) l(progress);
  }

  async updateStatus(): Promise<void> {
    let counts: SyncCounts;
    try {
      counts = await this.fetchStats();
    } catch (error) {
      console.error("[SYNC-SERVICE] Failed to update status:", error);
      return;
    }
    this.onCounts(counts);
    this.notifyListeners(progressOf(counts));
  }

  async getStatus(): Promise<{ isRunning: boolean; stats: SyncCounts }> {
    return { isRunning: this.isRunning, stats: await this.fetchStats() };
  }
}
