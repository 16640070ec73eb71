import { create } from "zustand";
import { persist } from "zustand/middleware";
import { mergeFields, persistStorage, STORE_VERSION } from "./persist-storage";

export type NotificationFilter = "all" | "unread" | "read";

export interface NotificationMetadata {
  userId?: string;
  username?: string;
  notaId?: string;
  noNota?: string;
  reflasId?: string;
  noReflas?: string;
  supplierName?: string;
  [key: string]: unknown;
}

export interface AppNotification {
  id: string;
  type: string;
  title: string;
  message: string;
  actionUrl?: string;
  metadata: NotificationMetadata;
  createdAt: string;
  isRead: boolean;
}

export type NewNotification = Omit<AppNotification, "id" | "createdAt" | "isRead">;

export interface NotificationState {
  notifications: AppNotification[];
  filter: NotificationFilter;
  addNotification: (n: NewNotification) => void;
  markAsRead: (id: string) => void;
  markAllAsRead: () => void;
  deleteNotification: (id: string) => void;
  clearAll: () => void;
  setFilter: (filter: NotificationFilter) => void;
  getUnreadCount: () => number;
  getFilteredNotifications: () => AppNotification[];
  cleanupOldNotifications: () => void;
}

/** A repeat of the same event for the same record within this time is dropped. */
export const DUPLICATE_WINDOW_MS = 30_000;

/** True when `createdAt` lies on the current local calendar day. */
export function isOfToday(createdAt: string, now: Date = new Date()): boolean {
  const d = new Date(createdAt);
  return (
    d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate()
  );
}

function text(value: unknown): string {
  return typeof value === "string" ? value : value === undefined || value === null ? "" : String(value);
}

/** The record a notification is about; empty when its type names none. */
export function entityKey(n: Pick<AppNotification, "type" | "metadata">): string {
  const m = n.metadata ?? {};
  if (n.type === "reflas:created") return text(m.reflasId) || text(m.noReflas);
  if (n.type.startsWith("nota")) return text(m.notaId) || text(m.noNota);
  return "";
}

function isDuplicate(list: AppNotification[], n: NewNotification, now: number): boolean {
  const key = entityKey(n);
  if (key === "") return false;
  return list.some((old) => {
    if (old.type !== n.type || entityKey(old) !== key) return false;
    const age = now - new Date(old.createdAt).getTime();
    return age >= 0 && age <= DUPLICATE_WINDOW_MS;
  });
}

function newId(now: number): string {
  return `${now}-${Math.random().toString(36).slice(2, 11)}`;
}

type Persisted = Pick<NotificationState, "notifications" | "filter">;

const FILTERS: readonly unknown[] = ["all", "unread", "read"];

// A stored entry the list cannot show (garbled or hand-edited storage) is dropped.
function isStoredNotification(n: unknown): n is AppNotification {
  const x = n as Partial<AppNotification> | null;
  return (
    typeof x === "object" &&
    x !== null &&
    typeof x.id === "string" &&
    typeof x.type === "string" &&
    typeof x.title === "string" &&
    typeof x.message === "string" &&
    typeof x.createdAt === "string" &&
    typeof x.isRead === "boolean" &&
    (x.actionUrl === undefined || typeof x.actionUrl === "string") &&
    (typeof x.metadata === "object" || x.metadata === undefined)
  );
}

const STORAGE_KEY = "notification-storage";

// The windows of the program share one list: a window adds to the list as stored (another window
// may have added the same event a moment ago) and follows the other windows' changes.
function storedList(): AppNotification[] | null {
  try {
    const text = window.localStorage.getItem(STORAGE_KEY);
    if (text === null) return null;
    const entry = JSON.parse(text) as { state?: { notifications?: unknown }; version?: unknown } | null;
    if (entry?.version !== STORE_VERSION || !Array.isArray(entry.state?.notifications)) return null;
    return entry.state.notifications.filter(isStoredNotification);
  } catch {
    return null;
  }
}

export const useNotificationStore = create<NotificationState>()(
  persist(
    (set, get) => ({
      notifications: [],
      filter: "all",
      addNotification: (n) => {
        const now = Date.now();
        const notifications = storedList() ?? get().notifications;
        if (isDuplicate(notifications, n, now)) {
          if (notifications !== get().notifications) set({ notifications });
          return;
        }
        const created: AppNotification = { ...n, id: newId(now), createdAt: new Date(now).toISOString(), isRead: false };
        const today = new Date(now);
        set({ notifications: [created, ...notifications.filter((x) => isOfToday(x.createdAt, today))] });
      },
      markAsRead: (id) =>
        set((s) => ({ notifications: s.notifications.map((x) => (x.id === id ? { ...x, isRead: true } : x)) })),
      markAllAsRead: () => set((s) => ({ notifications: s.notifications.map((x) => ({ ...x, isRead: true })) })),
      deleteNotification: (id) => set((s) => ({ notifications: s.notifications.filter((x) => x.id !== id) })),
      clearAll: () => set({ notifications: [] }),
      setFilter: (filter) => set({ filter }),
      getUnreadCount: () => {
        const today = new Date();
        return get().notifications.filter((x) => !x.isRead && isOfToday(x.createdAt, today)).length;
      },
      getFilteredNotifications: () => {
        const today = new Date();
        const { notifications, filter } = get();
        return notifications.filter(
          (x) =>
            isOfToday(x.createdAt, today) && (filter === "all" || (filter === "unread" ? !x.isRead : x.isRead)),
        );
      },
      cleanupOldNotifications: () => {
        const today = new Date();
        set((s) => ({ notifications: s.notifications.filter((x) => isOfToday(x.createdAt, today)) }));
      },
    }),
    {
      name: STORAGE_KEY,
      version: STORE_VERSION,
      storage: persistStorage<Persisted>(),
      merge: (persisted, current) => {
        const m = mergeFields<NotificationState>(["notifications", "filter"])(persisted, current);
        return {
          ...m,
          notifications: Array.isArray(m.notifications) ? m.notifications.filter(isStoredNotification) : [],
          filter: FILTERS.includes(m.filter) ? m.filter : current.filter,
        };
      },
      partialize: (s): Persisted => ({ notifications: s.notifications, filter: s.filter }),
    },
  ),
);

if (typeof window !== "undefined") {
  window.addEventListener("storage", (e) => {
    if (e.key === STORAGE_KEY) void useNotificationStore.persist.rehydrate();
  });
}
