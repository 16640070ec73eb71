// Direct calls of the pages to the REST server, with the signed-in user's token. Callers build
// their addresses with `apiUrl`, so the token only ever goes to the configured server.
import { apiUrl, errorText } from "@/lib/errors";
import { useAuthStore } from "@/stores/auth-store";

/** The bearer token and the JSON type; without a session token nothing may be sent. */
export function restAuthHeaders(): Record<string, string> {
  const token = useAuthStore.getState().token;
  if (!token || token === "OFFLINE") throw new Error("Unauthorized");
  return { Authorization: `Bearer ${token}`, "Content-Type": "application/json" };
}

/**
 * A reply's payload: its `data` member, else the whole body. A status outside 200–299 throws the
 * body's `error.message`, else its `message`, else "HTTP {status}"; an unreadable body counts as {}.
 */
export async function readRestReply<T = unknown>(reply: Response): Promise<T> {
  let body: unknown;
  try {
    const text = await reply.text();
    body = text.trim() === "" ? {} : JSON.parse(text);
  } catch {
    body = {};
  }
  if (typeof body !== "object" || body === null) body = {};
  if (reply.status < 200 || reply.status > 299) throw new Error(errorText(body, `HTTP ${reply.status}`));
  const record = body as Record<string, unknown>;
  return ("data" in record ? record.data : body) as T;
}

type QueryValue = string | number | boolean | null | undefined;

/** "?" and the members that hold a value (not null, absent or empty text), in the object's order. */
export function toQueryString(values?: Record<string, QueryValue> | null): string {
  if (!values) return "";
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(values)) {
    if (value === null || value === undefined || value === "") continue;
    params.append(key, String(value));
  }
  const text = params.toString();
  return text === "" ? "" : `?${text}`;
}

// Renews the session's access token (the session feature registers it at page start: shared
// code calls no command). It throws the back end's text when the session cannot be renewed, so an
// ended session reaches the global policy instead of a silent fallback.
let renewAccessToken: (() => Promise<void>) | null = null;

export function setAccessTokenRenewer(renew: () => Promise<void>): void {
  renewAccessToken = renew;
}

export interface RestInit {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
}

/**
 * One request to the configured server with the session's token. A 401 renews the session once
 * and sends the same request again (the first was refused, so nothing was applied twice). A
 * redirect is never followed, so the token goes nowhere else.
 */
export async function restFetch(pathOrUrl: string, init: RestInit = {}, absolute = false): Promise<Response> {
  const url = absolute ? pathOrUrl : apiUrl(pathOrUrl);
  const send = () =>
    fetch(url, { method: init.method ?? "GET", body: init.body, headers: { ...restAuthHeaders(), ...init.headers }, redirect: "error" });
  const first = await send();
  if (first.status !== 401 || !renewAccessToken) return first;
  await renewAccessToken();
  return send();
}

/** GET of a whole server address with the session's token, as `restFetch`. */
export function restGet(url: string): Promise<Response> {
  return restFetch(url, {}, true);
}
