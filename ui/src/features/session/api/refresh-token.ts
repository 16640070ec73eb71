import { invoke } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";

let running: Promise<void> | null = null;

/**
 * Asks the back end for a new access token (it holds the refresh token) and puts it in the
 * session store. Reads that fail together share one renewal.
 */
export function renewAccessToken(): Promise<void> {
  running ??= (async () => {
    try {
      const answer = await invoke("refresh_token", {});
      const token =
        typeof answer === "object" && answer !== null && typeof (answer as { accessToken?: unknown }).accessToken === "string"
          ? (answer as { accessToken: string }).accessToken
          : "";
      if (token === "") throw new Error("Token refresh answered no access token");
      useAuthStore.getState().setToken(token);
    } finally {
      running = null;
    }
  })();
  return running;
}
