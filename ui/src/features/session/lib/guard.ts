import { AUTH_STORAGE_KEY, useAuthStore } from "@/stores/auth-store";
import { getStoredAccessToken } from "../api/get-stored-access-token";

// The root guard: before every navigation, is the user signed in for this window?
//
// The UI's session (who, and the signed-in flag) persists in browser storage; its access token
// lives in memory only and comes from the back end's session. So a new window or a reload takes
// the back end's token, and a window whose session the back end no longer holds (signed out in
// another window, or the session ended) is signed out here too. The back end renews its token
// on its own and promotes an offline session once the server is back: the same user's new token
// is the same session, taken over here, not another one.

export const LOGIN_TIMESTAMP_KEY = "login_timestamp";
/** Right after a sign-in the back end may not hold the new token yet. */
export const FRESH_LOGIN_MS = 5000;
const READS = 3;
const READ_PAUSE_MS = 100;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function freshLogin(now: number): boolean {
  try {
    const at = Number(sessionStorage.getItem(LOGIN_TIMESTAMP_KEY));
    return Number.isFinite(at) && at > 0 && now - at >= 0 && now - at < FRESH_LOGIN_MS;
  } catch {
    return false;
  }
}

/** Marks a sign-in that just happened, for the guard's grace period. */
export function markFreshLogin(now = Date.now()): void {
  try {
    sessionStorage.setItem(LOGIN_TIMESTAMP_KEY, String(now));
  } catch {
    // Without session storage the guard simply waits for the back end's token.
  }
}

function persistedSignedIn(): boolean {
  try {
    const text = localStorage.getItem(AUTH_STORAGE_KEY);
    if (!text) return false;
    const state = (JSON.parse(text) as { state?: { isAuthenticated?: unknown } } | null)?.state;
    return state?.isAuthenticated === true;
  } catch (error) {
    console.warn("[Route Guard] Error reading auth storage:", error);
    return false;
  }
}

/** The user a server token was given to (its `sub`); none for the offline marker or a non-token. */
export function tokenSubject(token: string): string | null {
  const part = token.split(".")[1];
  if (!part) return null;
  try {
    const text = atob(part.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(part.length / 4) * 4, "="));
    const sub = (JSON.parse(text) as { sub?: unknown } | null)?.sub;
    return typeof sub === "string" && sub !== "" ? sub : null;
  } catch {
    return null;
  }
}

/** Whether the back end's token still belongs to this window's session: the same token, or a server token of the same user. */
function sameSession(stored: string, mine: string | null, userId: string | undefined): boolean {
  if (mine === null || stored === mine) return true;
  return userId !== undefined && tokenSubject(stored) === userId;
}

function dropSession(): void {
  useAuthStore.getState().logout();
  try {
    localStorage.removeItem(AUTH_STORAGE_KEY);
  } catch {
    // The store's own write has already cleared it.
  }
}

/** Whether the user counts as signed in for a navigation to `path`. */
export async function resolveSignedIn(path: string, now = Date.now()): Promise<boolean> {
  const store = useAuthStore.getState();
  const signedIn = store.isAuthenticated || persistedSignedIn();
  if (!signedIn) return false;
  const mine = store.token;
  try {
    for (let i = 0; i < READS; i++) {
      if (i > 0) await sleep(READ_PAUSE_MS);
      const stored = await getStoredAccessToken();
      if (stored !== null && sameSession(stored, mine, store.user?.id)) {
        if (stored !== mine) useAuthStore.getState().setToken(stored);
        return true;
      }
    }
  } catch (error) {
    // The back end's store may still be starting: the UI's own session decides.
    console.warn("[Route Guard] ⚠️ SQLite check failed (DB may be initializing):", error);
    return useAuthStore.getState().checkAuth();
  }
  if ((path === "/login" || freshLogin(now)) && mine !== null) {
    console.log("[Route Guard] ⚠️ Token not in SQLite yet, but fresh login detected - allowing proceed");
    return true;
  }
  console.warn("[Route Guard] ❌ STALE SESSION DETECTED - the back end holds no session or another one");
  dropSession();
  return false;
}

/** Only a path of this application may be the target after signing in. */
export function safeRedirect(target: unknown): string {
  if (typeof target !== "string" || target === "") return "/";
  // "//host", "/\host" and anything with a scheme leave the application.
  if (!target.startsWith("/") || target.startsWith("//") || target.startsWith("/\\")) return "/";
  if (/\p{Cc}/u.test(target)) return "/";
  try {
    const u = new URL(target, "http://app.invalid");
    if (u.origin !== "http://app.invalid") return "/";
    if (u.pathname === "/login") return "/";
    // The test bridge's secret rides in the first address; it is no destination.
    u.searchParams.delete("secret");
    return `${u.pathname}${u.search}${u.hash}`;
  } catch {
    return "/";
  }
}
