import { useEffect } from "react";
import { useAuthStore } from "@/stores/auth-store";
import { refreshUser } from "../api/auth-service";
import { handleIfSessionExpired, handleSessionExpired, reloadToLogin } from "../api/session-expired";
import { startInactivityTracking, stopInactivityTracking } from "../lib/inactivity";

/**
 * What the root of every window page does once: the profile refresh, the window-level channel
 * for ended sessions, the start-up tasks the route file names, and the idle tracker.
 */
export function useRootStartup(goToLogin: () => void, tasks: (() => Promise<unknown>)[] = []) {
  useEffect(() => {
    const { isAuthenticated, token } = useAuthStore.getState();
    if (isAuthenticated && token) void refreshUser();

    const onError = (e: ErrorEvent) => {
      if (e.error !== undefined && e.error !== null) void handleIfSessionExpired(e.error, goToLogin);
    };
    const onRejection = (e: PromiseRejectionEvent) => {
      if (e.reason !== undefined && e.reason !== null) void handleIfSessionExpired(e.reason, goToLogin);
    };
    window.addEventListener("error", onError);
    window.addEventListener("unhandledrejection", onRejection);

    let cancelled = false;
    void (async () => {
      try {
        for (const task of tasks) {
          if (cancelled) return;
          await task();
        }
        if (!cancelled && useAuthStore.getState().isAuthenticated) {
          startInactivityTracking(async () => {
            console.log("[Root] ⏰ Inactivity timeout reached - logging out");
            await handleSessionExpired(reloadToLogin);
          });
        }
      } catch (error) {
        console.error("Failed to initialize offline support:", error);
      }
    })();

    return () => {
      cancelled = true;
      window.removeEventListener("error", onError);
      window.removeEventListener("unhandledrejection", onRejection);
      stopInactivityTracking();
    };
    // Once per page: the root stays mounted across every navigation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
