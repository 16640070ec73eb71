import { AUTH_STORAGE_KEY, normalizeUser, useAuthStore } from "@/stores/auth-store";
import { getErrorMessage } from "@/lib/errors";
import { CallError } from "@/shell/errors";
import { isSessionExpiredError, queryClient } from "@/lib/query-client";
import { mapLoginError } from "../lib/login-errors";
import { clearSessionManual } from "./clear-session-manual";
import { getMeCommand } from "./get-me";
import { type LoginAnswer, loginCommand } from "./login";
import { logoutCommand } from "./logout";

function removeStoredSession(): void {
  try {
    localStorage.removeItem(AUTH_STORAGE_KEY);
  } catch (error) {
    console.warn("[AUTH] ⚠️ auth-storage could not be removed:", error);
  }
}

/** The back end's session commands, with their failures in the user interface's words. */
export const authService = {
  async login(username: string, password: string): Promise<LoginAnswer> {
    try {
      return await loginCommand(username, password);
    } catch (error) {
      throw mapLoginError(error);
    }
  },

  async getMe(): Promise<unknown> {
    const token = useAuthStore.getState().token;
    if (!token) throw new CallError("No access token available", "refused");
    return getMeCommand(token);
  },

  /** Ends the session everywhere it lives; never fails. */
  async logout(): Promise<void> {
    try {
      try {
        await logoutCommand();
      } catch (error) {
        console.warn("[AUTH] ⚠️ Server logout failed, continuing with the local logout:", error);
      }
      try {
        await clearSessionManual();
      } catch (error) {
        console.warn("[AUTH] ⚠️ clear_session_manual failed:", error);
      }
    } finally {
      useAuthStore.getState().logout();
      try {
        queryClient.clear();
      } catch (error) {
        console.warn("[AUTH] ⚠️ query cache could not be cleared:", error);
      }
      removeStoredSession();
    }
  },

  async clearSessionManual(): Promise<void> {
    try {
      await clearSessionManual();
    } finally {
      useAuthStore.getState().logout();
    }
  },
};

/** Reloads the signed-in user's profile and rights from the server; never fails. */
export async function refreshUser(): Promise<void> {
  const { token, isAuthenticated } = useAuthStore.getState();
  if (!token || !isAuthenticated) {
    console.warn("[AUTH] ⚠️ refreshUser: not signed in");
    return;
  }
  try {
    const answer = await authService.getMe();
    // Here the answer's own lists come first: they are the server's current word.
    useAuthStore.setState({ user: normalizeUser(answer, false) });
  } catch (error) {
    if (isSessionExpiredError(error))
      console.warn("[AUTH] ⚠️ refreshUser: session ended, the global handler takes care of it");
    else console.warn("[AUTH] ⚠️ refreshUser failed:", getErrorMessage(error, ""));
  }
}
