// The sign-in's failure texts in the user's words. Matching ignores letter case: the back end,
// the server and the HTTP library do not agree on "Timeout" or "password".

export const NETWORK_ERROR_TEXT =
  "NETWORK_ERROR: Server tidak dapat dijangkau. Periksa koneksi internet dan pastikan API server berjalan.";
export const AUTH_ERROR_TEXT = "AUTH_ERROR: Username atau password salah. Periksa kembali kredensial Anda.";

const NETWORK_WORDS = ["network_error", "tidak dapat dijangkau", "connection", "timeout"];
const AUTH_WORDS = ["invalid", "unauthorized", "401", "username", "password"];

function containsAny(text: string, words: readonly string[]): boolean {
  const l = text.toLowerCase();
  return words.some((w) => l.includes(w));
}

/** The service's error text for a failed `login` command. */
export function mapLoginError(text: string): string {
  if (containsAny(text, NETWORK_WORDS)) return NETWORK_ERROR_TEXT;
  if (containsAny(text, AUTH_WORDS)) return AUTH_ERROR_TEXT;
  return text;
}

export interface LoginToast {
  title: string;
  description: string;
  duration: number;
}

const MAX_DETAIL = 100;

/** The toast the sign-in page shows for a failure (after `mapLoginError`). */
export function loginFailureToast(error: unknown): LoginToast {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
  if (containsAny(text, ["network_error", "tidak dapat dijangkau"])) {
    return {
      title: "Server tidak dapat dijangkau",
      description: "Periksa koneksi internet Anda dan pastikan API server berjalan.",
      duration: 5000,
    };
  }
  if (containsAny(text, ["auth_error", "username atau password salah"])) {
    return {
      title: "Username atau password salah",
      description: "Periksa kembali kredensial Anda dan coba lagi.",
      duration: 4000,
    };
  }
  const inner = (error as { error?: { message?: unknown } } | null)?.error?.message;
  const detail = typeof inner === "string" ? inner : text;
  return {
    title: "Login gagal",
    description: detail.length > MAX_DETAIL ? `${detail.slice(0, MAX_DETAIL)}...` : detail,
    duration: 4000,
  };
}
