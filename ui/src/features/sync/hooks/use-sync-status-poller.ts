import { useEffect } from "react";
import { useSyncCountsStore } from "@/stores/sync-counts";
import { fetchSyncQueueStats } from "../api/fetch-sync-queue-stats";
import { SyncStatusPoller } from "../lib/sync-status-poller";

export const SYNC_POLL_INTERVAL_MS = 30_000;

/** One per page: every window's page has its own, reading every 30 seconds. */
export const syncStatusPoller = new SyncStatusPoller(fetchSyncQueueStats, (c) =>
  useSyncCountsStore.getState().setCounts(c),
);

/** Run by the root component: polls while it is mounted, and a remount restarts the one timer. */
export function useSyncStatusPoller(): void {
  useEffect(() => {
    syncStatusPoller.start(SYNC_POLL_INTERVAL_MS);
    return () => syncStatusPoller.stop();
  }, []);
}
