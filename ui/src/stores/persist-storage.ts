import { createJSONStorage, type StateStorage } from "zustand/middleware";

// Local storage that never throws: when it cannot be reached the store keeps working in memory
// and says so on every change.
const guarded: StateStorage = {
  getItem: (name) => {
    try {
      return window.localStorage.getItem(name);
    } catch (error) {
      console.warn(`[STORE] ⚠️ Tidak dapat membaca "${name}" dari localStorage:`, error);
      return null;
    }
  },
  setItem: (name, value) => {
    try {
      window.localStorage.setItem(name, value);
    } catch (error) {
      console.warn(`[STORE] ⚠️ Tidak dapat menyimpan "${name}" ke localStorage:`, error);
    }
  },
  removeItem: (name) => {
    try {
      window.localStorage.removeItem(name);
    } catch (error) {
      console.warn(`[STORE] ⚠️ Tidak dapat menghapus "${name}" dari localStorage:`, error);
    }
  },
};

/**
 * The storage of every persisted store: `{state, version}` as JSON under the store's key. An
 * entry that does not parse is ignored and the defaults apply.
 */
export function persistStorage<S>() {
  return createJSONStorage<S>(() => ({
    ...guarded,
    getItem: (name) => {
      const text = guarded.getItem(name) as string | null;
      if (text === null) return null;
      try {
        JSON.parse(text);
        return text;
      } catch {
        return null;
      }
    },
  }));
}

/** The version every persisted store writes; an entry with another version is ignored. */
export const STORE_VERSION = 0;

/** Lays only the named stored fields over the defaults; anything else in the entry is ignored. */
export function mergeFields<S extends object>(keys: readonly (keyof S)[]) {
  return (persisted: unknown, current: S): S => {
    if (typeof persisted !== "object" || persisted === null) return current;
    const out = { ...current };
    for (const k of keys) {
      if (k in persisted) out[k] = (persisted as S)[k];
    }
    return out;
  };
}
