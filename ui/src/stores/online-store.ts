import { create } from "zustand";

export interface OnlineState {
  isOnline: boolean;
  previousStatus: boolean;
  lastChecked: Date;
  setOnline: (value: boolean) => void;
  checkStatus: () => void;
}

function browserOnline(): boolean {
  return typeof navigator === "undefined" ? true : navigator.onLine;
}

/** The browser's online flag (in memory only). */
export const useOnlineStore = create<OnlineState>()((set, get) => ({
  isOnline: browserOnline(),
  previousStatus: browserOnline(),
  lastChecked: new Date(),
  setOnline: (value) => set((s) => ({ previousStatus: s.isOnline, isOnline: value, lastChecked: new Date() })),
  checkStatus: () => {
    const now = browserOnline();
    if (now !== get().isOnline) get().setOnline(now);
  },
}));

// Follow the browser's own online and offline events, so the offline notices of the dialogs
// that read this store do not show the state of page start forever.
if (typeof window !== "undefined") {
  window.addEventListener("online", () => useOnlineStore.getState().checkStatus());
  window.addEventListener("offline", () => useOnlineStore.getState().checkStatus());
}
