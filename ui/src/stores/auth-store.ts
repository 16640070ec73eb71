import { create } from "zustand";
import { persist } from "zustand/middleware";
import { mergeFields, persistStorage, STORE_VERSION } from "./persist-storage";

// The session store: who is signed in and with which rights. The session feature fills it
// (sign-in, the profile refresh, the access token taken from the back end at page start).

export const AUTH_STORAGE_KEY = "auth-storage";

export interface AuthUser {
  id: string;
  username: string;
  nama: string;
  roles: string[];
  permissions: string[];
  isActive: boolean;
  [key: string]: unknown;
}

export interface AuthState {
  /** The access token, in memory only; the refresh token never leaves the back end. */
  token: string | null;
  user: AuthUser | null;
  isAuthenticated: boolean;
  login: (token: string, user: unknown) => void;
  logout: () => void;
  setUser: (user: unknown) => void;
  setToken: (token: string | null) => void;
  checkAuth: () => boolean;
  hasPermission: (key: string) => boolean;
  hasAnyPermission: (keys: string[]) => boolean;
  hasAllPermissions: (keys: string[]) => boolean;
  /** Reloads the user's profile and rights from the server; never fails. */
  refreshUser: () => Promise<void>;
}

// The session feature does the reload; it registers itself at page start (a store calls no
// command).
let reloadUser: () => Promise<void> = async () => {};

export function setRefreshUserHandler(handler: () => Promise<void>): void {
  reloadUser = handler;
}

function textList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : undefined;
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/**
 * The user as the back end gave it, with `roles` and `permissions` taken from `_embed` first
 * (`embedFirst`) or from the user's own lists first, else empty lists.
 */
export function normalizeUser(raw: unknown, embedFirst = true): AuthUser {
  const u = record(raw);
  const embed = record(u._embed);
  const pick = (key: "roles" | "permissions") => {
    const own = textList(u[key]);
    const embedded = textList(embed[key]);
    return (embedFirst ? (embedded ?? own) : (own ?? embedded)) ?? [];
  };
  return {
    ...u,
    id: text(u.id),
    username: text(u.username),
    nama: text(u.nama),
    isActive: u.isActive !== false,
    roles: pick("roles"),
    permissions: pick("permissions"),
  };
}

// Tokens stay in memory only; the back end keeps them protected at rest.
type Persisted = Pick<AuthState, "user" | "isAuthenticated">;

// A stored user that is not an object (hand-edited or garbled storage) is no user.
function readPersisted(persisted: unknown, current: AuthState): AuthState {
  const merged = mergeFields<AuthState>(["user", "isAuthenticated"])(persisted, current);
  const user = typeof merged.user === "object" && merged.user !== null ? normalizeUser(merged.user) : null;
  return { ...merged, user, isAuthenticated: merged.isAuthenticated === true && user !== null };
}

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      token: null,
      user: null,
      isAuthenticated: false,
      login: (token, user) => set({ token, user: normalizeUser(user), isAuthenticated: true }),
      logout: () => set({ token: null, user: null, isAuthenticated: false }),
      setUser: (user) => set({ user: normalizeUser(user) }),
      setToken: (token) => set({ token }),
      checkAuth: () => get().isAuthenticated && !!get().token,
      hasPermission: (key) => {
        const list = get().user?.permissions;
        return !!list && list.includes(key);
      },
      hasAnyPermission: (keys) => {
        const list = get().user?.permissions;
        return !!list && keys.some((k) => list.includes(k));
      },
      hasAllPermissions: (keys) => {
        const list = get().user?.permissions;
        return !!list && keys.every((k) => list.includes(k));
      },
      refreshUser: () => reloadUser(),
    }),
    {
      name: AUTH_STORAGE_KEY,
      version: STORE_VERSION,
      storage: persistStorage<Persisted>(),
      merge: readPersisted,
      partialize: (s): Persisted => ({ user: s.user, isAuthenticated: s.isAuthenticated }),
    },
  ),
);
