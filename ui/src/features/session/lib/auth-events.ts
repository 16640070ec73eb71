import { listen, type UnlistenFn } from "@/shell";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { checkSessionOnStartup } from "../api/check-session-on-startup";
import { handleSessionExpired, QUIET_AFTER_MS, reloadToLogin } from "../api/session-expired";
import { startInactivityTracking, stopInactivityTracking } from "./inactivity";

// The back end's "auth:session-expired" event, once per window page.

export interface SessionExpiredPayload {
  reason?: unknown;
  message?: unknown;
  statusCode?: unknown;
}

/** Only these reasons mean the session has ended; an expired access token is renewed quietly. */
export const ENDING_REASONS: readonly string[] = ["BOTH_TOKENS_EXPIRED", "REFRESH_TOKEN_EXPIRED"];

export function endsSession(payload: unknown): boolean {
  const reason = (payload as SessionExpiredPayload | null)?.reason;
  return typeof reason === "string" && ENDING_REASONS.includes(reason);
}

let handle: UnlistenFn | null = null;
let handling = false;

export async function onSessionExpiredEvent(payload: unknown): Promise<void> {
  console.log("[AUTH-EVENTS] auth:session-expired", payload);
  if (!endsSession(payload)) {
    console.log("[AUTH-EVENTS] ⚠️ Access token expired but refresh token still valid - not logging out");
    return;
  }
  if (handling) {
    console.log("[AUTH-EVENTS] Already handling session expiration");
    return;
  }
  handling = true;
  try {
    stopInactivityTracking();
    await handleSessionExpired(reloadToLogin);
  } catch (error) {
    console.error("[AUTH-EVENTS] ❌ session expiry handling failed:", error);
    toast.error("Sesi Anda telah berakhir", { description: "Silakan login kembali untuk melanjutkan." });
    setTimeout(reloadToLogin, 1000);
  } finally {
    setTimeout(() => {
      handling = false;
    }, QUIET_AFTER_MS);
  }
}

export async function initAuthEventListener(): Promise<void> {
  if (handle) {
    console.log("[AUTH-EVENTS] Listener already initialized");
    return;
  }
  try {
    handle = await listen<unknown>("auth:session-expired", (e) => void onSessionExpiredEvent(e.payload));
    if (useAuthStore.getState().isAuthenticated) {
      startInactivityTracking(async () => {
        console.log("[AUTH-EVENTS] ⏰ Inactivity timeout reached - logging out");
        await handleSessionExpired(reloadToLogin);
      });
    }
    try {
      await checkSessionOnStartup();
    } catch (error) {
      console.warn("[AUTH-EVENTS] ⚠️ Session check failed:", error);
    }
  } catch (error) {
    console.error("[AUTH-EVENTS] ❌ Failed to initialize auth event listener:", error);
  }
}
