// The user's own recent actions, so the realtime echo of one's own decision is not announced
// back to the same user.

const KEEP_MS = 5000;
const recorded = new Map<string, number>();

export const LocalActionStore = {
  setLocalAction(type: string, id: string): void {
    const key = `${type}:${id}`;
    const at = Date.now();
    recorded.set(key, at);
    setTimeout(() => {
      if (recorded.get(key) === at) recorded.delete(key);
    }, KEEP_MS);
  },
  isLocalAction(type: string, id: string, windowMs = 3000): boolean {
    const at = recorded.get(`${type}:${id}`);
    return at !== undefined && Date.now() - at < windowMs;
  },
};
