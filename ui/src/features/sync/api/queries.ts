import { useQuery } from "@tanstack/react-query";
import { readStatusReport } from "../lib/labels";
import { fetchClearingCounts } from "./fetch-sync-queue-stats";
import { pengaturanService } from "./pengaturan-service";

export const SYNC_STATUS_KEY = ["sync-status"] as const;
export const SYNC_CONFLICTS_KEY = ["sync-conflicts"] as const;

async function logged<T>(hook: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(`[PENGATURAN-QUERY] Error in ${hook}:`, error);
    throw error;
  }
}

// Read when the page opens and when the page or the queue's counts say so; never on a timer.
export function useSyncStatusQuery() {
  return useQuery({
    queryKey: SYNC_STATUS_KEY,
    queryFn: () => logged("useSyncStatusQuery", async () => readStatusReport(await pengaturanService.getSyncStatus())),
    refetchInterval: false,
    refetchOnWindowFocus: false,
  });
}

export function useSyncConflictsQuery() {
  return useQuery({
    queryKey: SYNC_CONFLICTS_KEY,
    queryFn: () =>
      logged("useSyncConflictsQuery", async () => {
        const list = await pengaturanService.getSyncConflicts();
        return Array.isArray(list) ? (list as unknown[]) : [];
      }),
    refetchInterval: false,
    refetchOnWindowFocus: false,
  });
}

/** Fresh counts for the clear-queue dialog, read each time it opens. */
export function useQueueCountsForClearing(open: boolean) {
  return useQuery({
    queryKey: ["sync-queue-stats", "clearing"],
    queryFn: fetchClearingCounts,
    enabled: open,
    staleTime: 0,
    gcTime: 0,
  });
}
