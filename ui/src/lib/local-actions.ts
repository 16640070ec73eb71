// The user's own recent actions, so that the live notices and refreshes triggered by the server's
// echo of an action are not shown to the user who just did it.

const KEEP_MS = 5000;
const DEFAULT_WINDOW_MS = 3000;

const actions = new Map<string, number>();

const keyOf = (type: string, id: string) => `${type}:${id}`;

/** Records that this user just did `type` on `id`; forgotten after 5 seconds. */
export function setLocalAction(type: string, id: string): void {
  const key = keyOf(type, id);
  const at = Date.now();
  actions.set(key, at);
  setTimeout(() => {
    if (actions.get(key) === at) actions.delete(key);
  }, KEEP_MS);
}

/** True when this user did `type` on `id` less than `windowMs` ago. */
export function isLocalAction(type: string, id: string, windowMs = DEFAULT_WINDOW_MS): boolean {
  const at = actions.get(keyOf(type, id));
  return at !== undefined && Date.now() - at < windowMs;
}

export const LocalActionStore = { setLocalAction, isLocalAction };
