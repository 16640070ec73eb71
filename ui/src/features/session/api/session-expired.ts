import { toast } from "@/lib/toast";
import { isSessionExpiredError } from "@/lib/query-client";
import { useAuthStore } from "@/stores/auth-store";
import { clearSessionManual } from "./clear-session-manual";

/** How long after one handling further calls are ignored, so one ended session gives one toast. */
export const QUIET_AFTER_MS = 2000;
export const REDIRECT_DELAY_MS = 500;

let handling = false;

/** Ends the session on this window's side, tells the user and leaves for the sign-in page. */
export async function handleSessionExpired(redirect?: () => void): Promise<void> {
  // Nobody signed in: a call refused for want of a session ends nothing, and reloading the sign-in
  // page would wipe what it is telling the user.
  if (!useAuthStore.getState().isAuthenticated) return;
  if (handling) {
    console.log("[SESSION-HANDLER] Already handling session expiration");
    return;
  }
  handling = true;
  try {
    try {
      await clearSessionManual();
    } catch (error) {
      console.warn("[SESSION-HANDLER] ⚠️ clear_session_manual failed:", error);
    }
    useAuthStore.getState().logout();
    toast.error("Sesi Anda telah berakhir", {
      description: "Silakan login kembali untuk melanjutkan.",
      duration: 5000,
    });
    if (redirect) setTimeout(redirect, REDIRECT_DELAY_MS);
  } finally {
    setTimeout(() => {
      handling = false;
    }, QUIET_AFTER_MS);
  }
}

/** Hands an ended session to `handleSessionExpired`; answers whether it was one. */
export async function handleIfSessionExpired(error: unknown, redirect?: () => void): Promise<boolean> {
  if (!isSessionExpiredError(error)) return false;
  await handleSessionExpired(redirect);
  return true;
}

/** Leaves for the sign-in page with a fresh page: caches, listeners and timers start anew. */
export function reloadToLogin(): void {
  window.location.assign("/login");
}
