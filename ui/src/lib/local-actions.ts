// The user's own recent actions, so that the live notices and refreshes triggered by the server's
// echo of an action are not shown to the user who just did it.

const KEEP_MS = 5000;
const DEFAULT_WINDOW_MS = 3000;

interface Entry {
  at: number;
}
const actions = new Map<string, Entry>();

const keyOf = (type: string, id: string) => `${type}:${id}`;

/** Records that this user just did `type` on `id`; forgotten after 5 seconds. */
export function setLocalAction(type: string, id: string): void {
  const key = keyOf(type, id);
  const entry: Entry = { at: Date.now() };
  actions.set(key, entry);
  // Each timer removes only the entry it made: a newer one of a second action stays its 5 s.
  setTimeout(() => {
    if (actions.get(key) === entry) actions.delete(key);
  }, KEEP_MS);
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
