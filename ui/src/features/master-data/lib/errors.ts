import { getErrorMessage } from "@/lib/errors";

// The price screens word a failure differently: one shows any text the failure carries, one
// reads it as the kit does, and the raw-weight one only an error object's message.

export function errorTextOrMessage(error: unknown, fallback: string): string {
  if (typeof error === "string" && error.trim() !== "") return error;
  if (typeof error === "object" && error !== null) {
    const e = error as { message?: unknown; error?: { message?: unknown } };
    if (typeof e.message === "string" && e.message !== "") return e.message;
    if (typeof e.error === "object" && e.error !== null && typeof e.error.message === "string" && e.error.message !== "") return e.error.message;
  }
  return fallback;
}

export function messageOnly(error: unknown, fallback: string): string {
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    const m = (error as { message: string }).message;
    if (m !== "") return m;
  }
  return fallback;
}

export { getErrorMessage };
