import { MutationCache, QueryCache, QueryClient } from "@tanstack/react-query";
import { getErrorMessage } from "@/lib/errors";
import { isPermissionError, showPermissionDenied } from "@/lib/permissions";
import { errorKind } from "@/shell/errors";

// The one failure policy of a window: every command a screen runs through the query cache
// ends here when it has failed for good. It decides by the failure's kind, never by its words.

/** True when a failure means the session has ended; an outage is never an ended session. */
export function isSessionExpiredError(error: unknown): boolean {
  return errorKind(error) === "session_expired";
}

export type FailureKind = "session-expired" | "permission" | "ordinary";

export function classifyFailure(error: unknown): FailureKind {
  if (isSessionExpiredError(error)) return "session-expired";
  if (isPermissionError(error)) return "permission";
  return "ordinary";
}

/**
 * What a query or mutation may declare in its `meta`: `permissionHandled: true` when its screen
 * tells a missing right itself, so the global notice stays away.
 */
export type FailureMeta = Record<string, unknown>;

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
export function handleFailure(tag: "QUERY-CACHE" | "MUTATION-CACHE", error: unknown, meta?: FailureMeta): void {
  try {
    console.error(`[${tag}] Error caught:`, getErrorMessage(error));
    const kind = classifyFailure(error);
    if (kind === "session-expired") onSessionExpired();
    else if (kind === "permission" && meta?.permissionHandled !== true) showPermissionDenied(error, "/");
    // An ordinary failure is reported by the screen that ran the command, in its own words.
  } catch (e) {
    console.error(`[${tag}] ❌ failure policy failed:`, e);
  }
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    queryCache: new QueryCache({ onError: (error, query) => handleFailure("QUERY-CACHE", error, query.meta) }),
    mutationCache: new MutationCache({
      onError: (error, _variables, _context, mutation) => handleFailure("MUTATION-CACHE", error, mutation.meta),
    }),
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
