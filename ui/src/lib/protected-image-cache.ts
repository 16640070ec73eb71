// The pictures a window fetched with the session's token, shared by reference count.

interface Entry {
  url: string;
  refs: number;
  lastUsed: number;
}

export const CACHE_CAPACITY = 50;

export function createImageCache(
  release: (url: string) => void = (u) => URL.revokeObjectURL(u),
  now: () => number = () => Date.now(),
  capacity = CACHE_CAPACITY,
) {
  const map = new Map<string, Entry>();
  return {
    take(src: string): string | undefined {
      const e = map.get(src);
      if (!e) return undefined;
      e.refs += 1;
      e.lastUsed = now();
      return e.url;
    },
    put(src: string, url: string): void {
      if (map.size >= capacity) {
        let victim: string | undefined;
        let oldest = Infinity;
        for (const [k, e] of map) if (e.refs <= 0 && e.lastUsed < oldest) [victim, oldest] = [k, e.lastUsed];
        if (victim !== undefined) {
          release(map.get(victim)!.url);
          map.delete(victim);
        }
      }
      const old = map.get(src);
      if (old && old.url !== url) release(old.url);
      map.set(src, { url, refs: 1, lastUsed: now() });
    },
    release(src: string): void {
      const e = map.get(src);
      if (e) e.refs = Math.max(0, e.refs - 1);
    },
    get size() {
      return map.size;
    },
  };
}

export const protectedImageCache = createImageCache();
