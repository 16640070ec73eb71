import { MutationCache, QueryCache, QueryClient } from "@tanstack/react-query";
import { getErrorMessage } from "@/lib/errors";
import { isPermissionError, isSilentPermissionError, showPermissionDenied } from "@/lib/permissions";

// The one failure policy of a window: every command a screen runs through the query cache
// ends here when it has failed for good.

/**
 * True when a failure means the session has ended. A text that also holds "OFFLINE_MODE" is an
 * outage, never an ended session, whatever else it says.
 */
export function isSessionExpiredError(error: unknown): boolean {
  const t = getErrorMessage(error, "");
  if (t.includes("OFFLINE_MODE")) return false;
  return (
    t.includes("SESSION_EXPIRED") ||
    t.includes("Refresh token invalid") ||
    t.includes("Both tokens expired") ||
    t.includes("No refresh token")
  );
}

export type FailureKind = "session-expired" | "permission" | "ordinary";

export function classifyFailure(error: unknown): FailureKind {
  if (isSessionExpiredError(error)) return "session-expired";
  if (isPermissionError(error)) return "permission";
  return "ordinary";
}

/** Reads are tried once more after an ordinary failure; an ended session or a refusal is final. */
export function shouldRetryQuery(failureCount: number, error: unknown): boolean {
  return failureCount < 1 && classifyFailure(error) === "ordinary";
}

/** The pause before the one retry of a read. */
export const RETRY_DELAY_MS = 1000;

// Who ends the session: the session feature registers its handler at page start (shared code
// cannot import a feature).
let onSessionExpired: () => void = () => {
  window.location.assign("/login");
};

export function setSessionExpiredHandler(handler: () => void): void {
  onSessionExpired = handler;
}

/** What the policy does with a failure that is final; `tag` names the cache in the log. */
export function handleFailure(tag: "QUERY-CACHE" | "MUTATION-CACHE", error: unknown): void {
  try {
    console.error(`[${tag}] Error caught:`, getErrorMessage(error));
    const kind = classifyFailure(error);
    if (kind === "session-expired") onSessionExpired();
    else if (kind === "permission" && !isSilentPermissionError(error)) showPermissionDenied(error, "/");
    // An ordinary failure is reported by the screen that ran the command, in its own words.
  } catch (e) {
    console.error(`[${tag}] ❌ failure policy failed:`, e);
  }
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    queryCache: new QueryCache({ onError: (error) => handleFailure("QUERY-CACHE", error) }),
    mutationCache: new MutationCache({ onError: (error) => handleFailure("MUTATION-CACHE", error) }),
    defaultOptions: {
      queries: {
        staleTime: 5 * 60_000,
        gcTime: 10 * 60_000,
        refetchOnWindowFocus: false,
        retry: shouldRetryQuery,
        retryDelay: RETRY_DELAY_MS,
      },
      // A write is never sent twice on its own: a time-out after the server applied it would
      // record the nota, payment or transfer twice.
      mutations: { retry: false },
    },
  });
}

/** The window's one query client. */
export const queryClient = createQueryClient();
