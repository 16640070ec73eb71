import { useState } from "react";
import { getErrorMessage } from "@/lib/errors";
import { errorKind } from "@/shell/errors";

// One idempotency key per user action: the server applies a key once and answers a repetition
// with its first answer. The key stays while the action's outcome is unknown (its answer was
// lost), so pressing the button again cannot pay or book twice; a success, a refusal or a change
// of what the action sends starts a new action.

/** What a write whose answer was lost tells the user (the back end answers the same words). */
export const UNKNOWN_OUTCOME = "Koneksi terputus sebelum server menjawab. Periksa data sebelum mengulang.";

/** True when a write left but its answer was lost: the server may have applied it. */
export function isUnknownOutcome(error: unknown): boolean {
  return errorKind(error) === "unanswered";
}

/**
 * The sentence a write's failure is shown with: a lost answer always in its own words, so the
 * user looks before pressing again; any other failure as `ordinary` tells it.
 */
export function writeFailureText(error: unknown, ordinary: (error: unknown) => string): string {
  return isUnknownOutcome(error) ? getErrorMessage(error, UNKNOWN_OUTCOME) : ordinary(error);
}

export function newActionKey(): string {
  if (typeof crypto.randomUUID === "function") return `aksi-${crypto.randomUUID()}`;
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return `aksi-${Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("")}`;
}

export interface ActionKeys {
  /** The key of the action that sends `what` (any value that tells two actions apart). */
  keyFor(what: unknown): string;
  /** After the action: only a lost answer keeps its key for the repetition. */
  settle(error?: unknown): void;
}

// A file of the action counts by its name, size, type and time, not by its bytes.
function describe(_key: string, value: unknown): unknown {
  if (typeof File !== "undefined" && value instanceof File)
    return { file: value.name, size: value.size, type: value.type, lastModified: value.lastModified };
  return value;
}

export function createActionKeys(): ActionKeys {
  let current: { key: string; what: string } | null = null;
  return {
    keyFor(what) {
      const text = JSON.stringify(what, describe) ?? "";
      if (!current || current.what !== text) current = { key: newActionKey(), what: text };
      return current.key;
    },
    settle(error) {
      if (!isUnknownOutcome(error)) current = null;
    },
  };
}

/** The action keys of one screen, kept while it is open. */
export function useActionKeys(): ActionKeys {
  const [keys] = useState(createActionKeys);
  return keys;
}
