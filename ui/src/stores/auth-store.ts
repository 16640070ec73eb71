import { create } from "zustand";
import { persist } from "zustand/middleware";
import { mergeFields, persistStorage, STORE_VERSION } from "./persist-storage";

// The session store. This holds what the shell's guards read; the session service extends it
// (login, refreshUser, the token hydration from the back end).

export interface AuthUser {
  id: string;
  username: string;
  nama: string;
  roles: string[];
  permissions: string[];
  isActive: boolean;
}

export interface AuthState {
  token: string | null;
  refreshToken: string | null;
  user: AuthUser | null;
  isAuthenticated: boolean;
  checkAuth: () => boolean;
  logout: () => void;
  hasPermission: (key: string) => boolean;
  hasAnyPermission: (keys: string[]) => boolean;
}

// Tokens stay in memory only; the back end keeps them protected at rest.
type Persisted = Pick<AuthState, "user" | "isAuthenticated">;

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      token: null,
      refreshToken: null,
      user: null,
      isAuthenticated: false,
      checkAuth: () => get().isAuthenticated && !!get().token,
      logout: () => set({ token: null, refreshToken: null, user: null, isAuthenticated: false }),
      hasPermission: (key) => {
        const list = get().user?.permissions;
        return !!list && list.includes(key);
      },
      hasAnyPermission: (keys) => {
        const list = get().user?.permissions;
        return !!list && keys.some((k) => list.includes(k));
      },
    }),
    {
      name: "auth-storage",
      version: STORE_VERSION,
      storage: persistStorage<Persisted>(),
      merge: mergeFields<AuthState>(["user", "isAuthenticated"]),
      partialize: (s): Persisted => ({ user: s.user, isAuthenticated: s.isAuthenticated }),
    },
  ),
);
