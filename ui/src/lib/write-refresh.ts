import type { QueryClient, QueryKey } from "@tanstack/react-query";
import { emit, isDesktopShell, listen } from "@/shell";

// A write made in one window changes what every window shows: a payment in its own window must
// move the main window's lists and the header's balance. The keys a write refreshes here are sent
// to the program's other windows, which refresh them too — whatever the realtime channel says.

/** The shell event that carries a write's query keys to the other windows. */
export const WRITE_REFRESH_EVENT = "app:write-refresh";

// Tells this page's own announcements apart from the others' (the shell sends to every window).
const SOURCE = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

const MAX_KEYS = 64;
const MAX_KEY_PARTS = 12;

export interface WriteRefresh {
  source: string;
  keys: QueryKey[];
}

/** The keys of an announcement from another window, or null when it is not one. */
export function readWriteRefresh(payload: unknown, self: string = SOURCE): QueryKey[] | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { source, keys } = payload as Partial<Record<keyof WriteRefresh, unknown>>;
  if (typeof source !== "string" || source === self || !Array.isArray(keys) || keys.length > MAX_KEYS) return null;
  const valid = keys.filter((k): k is unknown[] => Array.isArray(k) && k.length > 0 && k.length <= MAX_KEY_PARTS);
  return valid.length === keys.length ? valid : null;
}

/** Sends a successful write's keys to the other windows; a failure to send is only logged. */
export function tellOtherWindows(keys: readonly QueryKey[]): void {
  const failed = (error: unknown) => console.warn("[WRITE-REFRESH] could not tell the other windows:", error);
  try {
    if (keys.length === 0 || !isDesktopShell()) return;
    const payload: WriteRefresh = { source: SOURCE, keys: [...keys] };
    void emit(WRITE_REFRESH_EVENT, payload).catch(failed);
  } catch (error) {
    failed(error);
  }
}

/**
 * After a successful write: `invalidates` read again when next shown, `refetches` read again at
 * once, here and in every other window of the program.
 */
export function refreshAfterWrite(client: QueryClient, invalidates: readonly QueryKey[], refetches: readonly QueryKey[] = []): Promise<unknown> {
  const here = Promise.all(invalidates.map((queryKey) => client.invalidateQueries({ queryKey })));
  for (const queryKey of refetches) void client.refetchQueries({ queryKey });
  tellOtherWindows([...invalidates, ...refetches]);
  return here;
}

/** Follows the writes of the other windows for the life of the page. */
export function followOtherWindowsWrites(client: QueryClient): void {
  if (!isDesktopShell()) return;
  void listen<unknown>(WRITE_REFRESH_EVENT, (e) => {
    const keys = readWriteRefresh(e.payload);
    if (!keys) return;
    console.log("[WRITE-REFRESH] another window wrote:", keys.length, "keys");
    for (const queryKey of keys) void client.invalidateQueries({ queryKey });
  }).catch((error: unknown) => console.warn("[WRITE-REFRESH] not following other windows:", error));
}
