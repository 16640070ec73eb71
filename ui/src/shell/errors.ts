// The failure of a call, by kind: the back end's IPC answer and the pages' direct server calls both
// raise a `CallError`, and the UI decides by its kind, never by reading the sentence. The sentence
// is what the user is shown.

export const ERROR_KINDS = [
  "transport", // no answer arrived: the server is unreachable or the device is offline
  "unanswered", // a write left but its answer was lost: the server may have applied it
  "http_status", // an answer with a failing status or a body that is not the envelope
  "refused", // the server (or a local rule) answered and said no
  "permission", // the user lacks the right the call needs
  "session_expired", // the session really ended: sign in again
  "conflict", // the record changed or was deleted since it was read
  "not_found",
  "invalid_argument",
  "local_store", // the local database failed
  "internal",
] as const;

export type ErrorKind = (typeof ERROR_KINDS)[number];

export function isErrorKind(value: unknown): value is ErrorKind {
  return (
    typeof value === "string" &&
    (ERROR_KINDS as readonly string[]).includes(value)
  );
}

export class CallError extends Error {
  readonly kind: ErrorKind;

  constructor(message: string, kind: ErrorKind) {
    super(message);
    this.name = "CallError";
    this.kind = kind;
  }
}

/** The kind of any caught value; a failure that is not a `CallError` is an internal one. */
export function errorKind(error: unknown): ErrorKind {
  return error instanceof CallError ? error.kind : "internal";
}
