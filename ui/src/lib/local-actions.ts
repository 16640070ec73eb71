// The user's own recent actions, so that the live notices and refreshes triggered by the server's
// echo of an action are not shown to the user who just did it. The windows of the program tell
// each other: the main window, which announces, also knows what the user did in an edit window.

const KEEP_MS = 5000;
const DEFAULT_WINDOW_MS = 3000;
const CHANNEL = "cv-varlo-local-actions";

interface Entry {
  at: number;
}
const actions = new Map<string, Entry>();

const keyOf = (type: string, id: string) => `${type}:${id}`;

function remember(type: string, id: string, at: number): void {
  const key = keyOf(type, id);
  const entry: Entry = { at };
  actions.set(key, entry);
  // Each timer removes only the entry it made: a newer one of a second action stays its 5 s.
  setTimeout(() => {
    if (actions.get(key) === entry) actions.delete(key);
  }, KEEP_MS);
}

function openChannel(): BroadcastChannel | null {
  if (typeof BroadcastChannel === "undefined") return null;
  try {
    const channel = new BroadcastChannel(CHANNEL);
    channel.onmessage = (e: MessageEvent<unknown>) => {
      const d = e.data as { type?: unknown; id?: unknown; at?: unknown } | null;
      if (!d || typeof d !== "object" || typeof d.type !== "string" || typeof d.id !== "string" || !d.type || !d.id) return;
      // Another window's clock is this one's; a time from the future counts as now.
      const at = typeof d.at === "number" && Number.isFinite(d.at) ? Math.min(d.at, Date.now()) : Date.now();
      remember(d.type, d.id, at);
    };
    (channel as { unref?: () => void }).unref?.();
    return channel;
  } catch {
    return null;
  }
}
const channel = openChannel();

/** Records that this user just did `type` on `id`, in every window; forgotten after 5 seconds. */
export function setLocalAction(type: string, id: string): void {
  const at = Date.now();
  remember(type, id, at);
  try {
    channel?.postMessage({ type, id, at });
  } catch {
    // the other windows announce the echo; this one still knows
  }
}

/** True when this user did `type` on `id` less than `windowMs` ago. */
export function isLocalAction(type: string, id: string, windowMs = DEFAULT_WINDOW_MS): boolean {
  const entry = actions.get(keyOf(type, id));
  return entry !== undefined && Date.now() - entry.at < windowMs;
}

/** Forgets that this user did `type` on `id`. */
export function clearLocalAction(type: string, id: string): void {
  actions.delete(keyOf(type, id));
}

export const LocalActionStore = { setLocalAction, isLocalAction, clearLocalAction };
