import { create } from "zustand";
import { persist } from "zustand/middleware";
import { mergeFields, persistStorage, STORE_VERSION } from "./persist-storage";

export type Theme = "light" | "dark" | "system";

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
      merge: mergeFields<UiState>(["theme", "sidebarCollapsed"]),
      partialize: (s): Persisted => ({ theme: s.theme, sidebarCollapsed: s.sidebarCollapsed }),
    },
  ),
);
