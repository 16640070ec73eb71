// The sign-in's failure texts in the user's words, chosen by the failure's kind: no answer from
// the server, or a server that said no to the name and password.
import { getErrorMessage } from "@/lib/errors";
import { CallError, errorKind } from "@/shell/errors";

export const NETWORK_ERROR_TEXT =
  "NETWORK_ERROR: Server tidak dapat dijangkau. Periksa koneksi internet dan pastikan API server berjalan.";
export const AUTH_ERROR_TEXT = "AUTH_ERROR: Username atau password salah. Periksa kembali kredensial Anda.";

/** The service's failure for a failed `login` command: the same kind, in the sign-in's words. */
export function mapLoginError(error: unknown): CallError {
  const kind = errorKind(error);
  if (kind === "transport") return new CallError(NETWORK_ERROR_TEXT, kind);
  if (kind === "refused") return new CallError(AUTH_ERROR_TEXT, kind);
  return new CallError(getErrorMessage(error, ""), kind);
}

export interface LoginToast {
  title: string;
  description: string;
  duration: number;
}

const MAX_DETAIL = 100;

/** The toast the sign-in page shows for a failure (after `mapLoginError`). */
export function loginFailureToast(error: unknown): LoginToast {
  const kind = errorKind(error);
  if (kind === "transport") {
    return {
      title: "Server tidak dapat dijangkau",
      description: "Periksa koneksi internet Anda dan pastikan API server berjalan.",
      duration: 5000,
    };
  }
  if (kind === "refused") {
    return {
      title: "Username atau password salah",
      description: "Periksa kembali kredensial Anda dan coba lagi.",
      duration: 4000,
    };
  }
  const text = getErrorMessage(error, "");
  const inner = (error as { error?: { message?: unknown } } | null)?.error?.message;
  const detail = typeof inner === "string" ? inner : text;
  return {
    title: "Login gagal",
    description: detail.length > MAX_DETAIL ? `${detail.slice(0, MAX_DETAIL)}...` : detail,
    duration: 4000,
  };
}
