// The one door of the pages' own calls to the REST server. Every call goes to the configured
// server with the session's token; a 401 renews the session once; a redirect is never followed, so
// the token goes nowhere else; the reply is read once and only up to a bound; every write names the
// user's action by its idempotency key, so the same action sent again is applied once. A failure
// is a `CallError` whose kind the screens decide by.
import { UNKNOWN_OUTCOME } from "@/lib/action-key";
import { apiUrl, errorText } from "@/lib/errors";
import { CallError } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";

const TRANSPORT_TEXT = "Koneksi ke server gagal";
const SESSION_TEXT = "Sesi habis, silakan login ulang";
const REDIRECT_TEXT = "Server mengalihkan permintaan; pengalihan tidak diikuti";
const NO_KEY_TEXT = "Perubahan tanpa kunci tindakan tidak dikirim";

/** The largest reply body read as an answer (a server file has its own bound). */
export const MAX_REPLY_BYTES = 16 * 1024 * 1024;

const tooLarge = (max: number) =>
  new CallError(
    `Jawaban server terlalu besar (maks ${Math.ceil(max / (1024 * 1024))} MB)`,
    "http_status",
  );

const WRITES = new Set(["POST", "PUT", "PATCH", "DELETE"]);
// The replies of writes: a body lost while it is read is an unknown outcome, not a failed read.
const writeReplies = new WeakSet<Response>();

/** The bearer token and the JSON type; without a server session nothing may be sent. */
export function restAuthHeaders(): Record<string, string> {
  const token = useAuthStore.getState().token;
  // Signed in offline: the server cannot be reached, the session itself is fine.
  if (token === "OFFLINE") throw new CallError(TRANSPORT_TEXT, "transport");
  if (!token) throw new CallError(SESSION_TEXT, "session_expired");
  return {
    Authorization: `Bearer ${token}`,
    "Content-Type": "application/json",
  };
}

// The body's text, at most `max` bytes: a longer one is refused, not read on.
async function boundedText(reply: Response, max: number): Promise<string> {
  return new TextDecoder().decode(await boundedBytes(reply, max));
}

async function boundedBytes(
  reply: Response,
  max: number,
): Promise<Uint8Array<ArrayBuffer>> {
  const declared = Number(reply.headers.get("Content-Length") ?? "");
  if (Number.isFinite(declared) && declared > max) {
    void reply.body?.cancel().catch(() => {});
    throw tooLarge(max);
  }
  const lost = () =>
    writeReplies.has(reply)
      ? new CallError(UNKNOWN_OUTCOME, "unanswered")
      : new CallError(TRANSPORT_TEXT, "transport");
  if (!reply.body) return new Uint8Array(new ArrayBuffer(0));
  const reader = reply.body.getReader();
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    let step: ReadableStreamReadResult<Uint8Array>;
    try {
      step = await reader.read();
    } catch {
      throw lost();
    }
    if (step.done) break;
    size += step.value.byteLength;
    if (size > max) {
      void reader.cancel().catch(() => {});
      throw tooLarge(max);
    }
    parts.push(step.value);
  }
  const out = new Uint8Array(new ArrayBuffer(size));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.byteLength;
  }
  return out;
}

/** Whether a refusal gives the server's copy of the record: a 409 of a stale write does. */
function givesServerCopy(body: unknown): boolean {
  const error = (body as { error?: unknown } | null)?.error;
  const details = (error as { details?: unknown } | null | undefined)?.details;
  return (
    typeof details === "object" && details !== null && "serverData" in details
  );
}

/**
 * The kind of a failing status: the session, the right, the record, a refusal, or the server. A
 * 409 is a stale record only when it gives the server's copy; otherwise it is one of the server's
 * own rules (a number taken, an invoice made) and stays a refusal.
 */
function statusKind(status: number, body: unknown): CallError["kind"] {
  if (status === 401) return "session_expired";
  if (status === 403) return "permission";
  if (status === 404) return "not_found";
  if (status === 410 || (status === 409 && givesServerCopy(body)))
    return "conflict";
  if (status >= 400 && status < 500) return "refused";
  return "http_status";
}

/** A failing reply as its `CallError`; the body's words when it has them. */
export function replyFailure(
  status: number,
  body: unknown,
  fallback = `HTTP ${status}`,
): CallError {
  return new CallError(errorText(body, fallback), statusKind(status, body));
}

/**
 * A reply's whole body, read once and bounded. A status outside 200–299 fails with the body's
 * `error.message`, else its `message`, else "HTTP {status}"; an envelope with `success: false` is
 * a refusal; an unreadable body counts as {}.
 */
export async function readRestBody(
  reply: Response,
  max: number = MAX_REPLY_BYTES,
): Promise<Record<string, unknown> | unknown[]> {
  const text = await boundedText(reply, max);
  let body: unknown;
  try {
    body = text.trim() === "" ? {} : JSON.parse(text);
  } catch {
    body = {};
  }
  if (typeof body !== "object" || body === null) body = {};
  if (reply.status < 200 || reply.status > 299)
    throw replyFailure(reply.status, body);
  if ((body as Record<string, unknown>).success === false)
    throw new CallError(
      errorText(body, "Permintaan ditolak server"),
      "refused",
    );
  return body as Record<string, unknown> | unknown[];
}

/** A reply's payload: its `data` member, else the whole body (read as `readRestBody`). */
export async function readRestReply<T = unknown>(
  reply: Response,
  max: number = MAX_REPLY_BYTES,
): Promise<T> {
  const body = await readRestBody(reply, max);
  return (!Array.isArray(body) && "data" in body ? body.data : body) as T;
}

type QueryValue = string | number | boolean | null | undefined;

/** "?" and the members that hold a value (not null, absent or empty text), in the object's order. */
export function toQueryString(
  values?: Record<string, QueryValue> | null,
): string {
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
// code calls no command). It throws when the session cannot be renewed, so an ended session
// reaches the global policy instead of a silent fallback.
let renewAccessToken: (() => Promise<void>) | null = null;

export function setAccessTokenRenewer(renew: () => Promise<void>): void {
  renewAccessToken = renew;
}

export interface RestInit {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  /** The user's action (required on a write): the same action sent again carries the same key. */
  key?: string;
  signal?: AbortSignal;
}

/**
 * One request to the configured server with the session's token; the reply's body is left for
 * the caller (`readRestReply`, `readRestBytes`). A 401 renews the session once and sends the same
 * request again under the same key (the first was refused, so nothing was applied twice). A
 * redirect is never followed. No answer at all is `transport` for a read and `unanswered` for a
 * write: the server may have applied it.
 */
export async function restFetch(
  pathOrUrl: string,
  init: RestInit = {},
  absolute = false,
): Promise<Response> {
  const url = absolute ? pathOrUrl : apiUrl(pathOrUrl);
  const method = (init.method ?? "GET").toUpperCase();
  const write = WRITES.has(method);
  if (write && !init.key) throw new CallError(NO_KEY_TEXT, "internal");
  const send = async () => {
    const headers = {
      ...restAuthHeaders(),
      ...init.headers,
      ...(write ? { "Idempotency-Key": init.key as string } : {}),
    };
    let reply: Response;
    try {
      reply = await fetch(url, {
        method,
        body: init.body,
        headers,
        redirect: "manual",
        signal: init.signal,
      });
    } catch (error) {
      if (init.signal?.aborted) throw error;
      throw write
        ? new CallError(UNKNOWN_OUTCOME, "unanswered")
        : new CallError(TRANSPORT_TEXT, "transport");
    }
    if (
      reply.type === "opaqueredirect" ||
      (reply.status >= 300 && reply.status < 400)
    ) {
      void reply.body?.cancel().catch(() => {});
      throw new CallError(REDIRECT_TEXT, "http_status");
    }
    if (write) writeReplies.add(reply);
    return reply;
  };
  const first = await send();
  if (first.status !== 401 || !renewAccessToken) return first;
  void first.body?.cancel().catch(() => {});
  // A failed renewal is passed on as it is: the session's own policy knows it.
  await renewAccessToken();
  return send();
}

/** GET of a whole server address with the session's token, as `restFetch`. */
export function restGet(url: string): Promise<Response> {
  return restFetch(url, {}, true);
}

/** A read of the server's envelope: its payload, or a `CallError`. */
export async function restRead<T = unknown>(path: string): Promise<T> {
  return readRestReply<T>(await restFetch(path));
}

export type WriteMethod = "POST" | "PUT" | "PATCH" | "DELETE";

/** A write under the key of the user's action; its payload, or a `CallError`. */
export async function restWrite<T = unknown>(
  method: WriteMethod,
  path: string,
  key: string,
  body?: unknown,
): Promise<T> {
  const init: RestInit = {
    method,
    key,
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  };
  return readRestReply<T>(await restFetch(path, init));
}

/**
 * The bytes and type of a file the server sends (a picture, a PDF, a CSV), at most `max` bytes.
 * A failing status fails as `readRestReply` does, with `fallback` when the body has no words.
 */
export async function readRestBytes(
  reply: Response,
  max: number,
  fallback?: string,
): Promise<{ bytes: Uint8Array<ArrayBuffer>; type: string | null }> {
  if (reply.status < 200 || reply.status > 299) {
    let body: unknown;
    try {
      const text = await boundedText(reply, 64 * 1024);
      body = text.trim() === "" ? {} : JSON.parse(text);
    } catch {
      body = {};
    }
    throw replyFailure(reply.status, body, fallback ?? `HTTP ${reply.status}`);
  }
  return {
    bytes: await boundedBytes(reply, max),
    type: reply.headers.get("content-type"),
  };
}
