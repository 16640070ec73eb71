import { create } from "zustand";
import { persist } from "zustand/middleware";
import { mergeFields, persistStorage, STORE_VERSION } from "./persist-storage";

export type Theme = "light" | "dark" | "system";
const THEMES: readonly unknown[] = ["light", "dark", "system"];

export interface UiState {
  theme: Theme;
  sidebarCollapsed: boolean;
  sidebarOpen: boolean;
  setTheme: (theme: Theme) => void;
  toggleSidebarCollapsed: () => void;
  setSidebarCollapsed: (value: boolean) => void;
  toggleSidebar: () => void;
  setSidebarOpen: (value: boolean) => void;
}

type Persisted = Pick<UiState, "theme" | "sidebarCollapsed">;

export const useUiStore = create<UiState>()(
  persist(
    (set) => ({
      theme: "system",
      sidebarCollapsed: false,
      sidebarOpen: true,
      setTheme: (theme) => set({ theme }),
      toggleSidebarCollapsed: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
      setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
      toggleSidebar: () => set((s) => ({ sidebarOpen: !s.sidebarOpen })),
      setSidebarOpen: (sidebarOpen) => set({ sidebarOpen }),
    }),
    {
      name: "ui-storage",
      version: STORE_VERSION,
      storage: persistStorage<Persisted>(),
      merge: (persisted, current) => {
        // Hand-edited or garbled storage: a field of the wrong kind keeps its default.
        const m = mergeFields<UiState>(["theme", "sidebarCollapsed"])(persisted, current);
        return {
          ...m,
          theme: THEMES.includes(m.theme) ? m.theme : current.theme,
          sidebarCollapsed: typeof m.sidebarCollapsed === "boolean" ? m.sidebarCollapsed : current.sidebarCollapsed,
        };
      },
      partialize: (s): Persisted => ({ theme: s.theme, sidebarCollapsed: s.sidebarCollapsed }),
    },
  ),
);
