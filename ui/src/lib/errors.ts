// The sentences shown to the user when a direct server call or any other step fails.

const DEFAULT_MESSAGE = "Terjadi kesalahan. Silakan coba lagi.";
const DEFAULT_REQUEST_MESSAGE = "Request gagal.";

let baseUrl: string = (import.meta.env.VITE_API_BASE_URL as string | undefined) ?? "";

/** Sets the REST server's base address (the same server the back end talks to). */
export function setApiBaseUrl(url: string): void {
  baseUrl = url;
}

export function getApiBaseUrl(): string {
  return baseUrl;
}

/** The server address of `path`: exactly one "/" between base and path; the search part is kept. */
export function apiUrl(path: string): string {
  const base = baseUrl.endsWith("/") ? baseUrl.slice(0, -1) : baseUrl;
  return `${base}${path.startsWith("/") ? path : `/${path}`}`;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** The message of a server's JSON error body (`error.message`, else `message`). */
export function errorText(body: unknown, fallback: string = DEFAULT_MESSAGE): string {
  if (!isRecord(body)) return fallback;
  const candidate =
    isRecord(body.error) && body.error.message !== undefined ? body.error.message : body.message;
  if (typeof candidate === "string" && candidate.trim() !== "") return candidate.trim();
  return fallback;
}

/** The sentence for a failed HTTP response, read from its body. */
export async function responseErrorText(response: Response, fallback: string = DEFAULT_REQUEST_MESSAGE): Promise<string> {
  let text: string;
  try {
    text = await response.text();
  } catch {
    return fallback;
  }
  let parsed: unknown;
  try {
    parsed = text.trim() === "" ? {} : JSON.parse(text);
  } catch {
    return text === "" ? fallback : text.slice(0, 200);
  }
  return errorText(parsed, fallback);
}

/** The sentence for any caught value: a text, an Error, a server body or anything else. */
export function getErrorMessage(error: unknown, fallback: string = DEFAULT_MESSAGE): string {
  if (error === undefined || error === null) return fallback;
  let result: string;
  if (typeof error === "string") {
    result = error.trim();
  } else if (isRecord(error) && typeof error.message === "string") {
    result = error.message.trim();
  } else if (isRecord(error) && isRecord(error.error) && typeof error.error.message === "string") {
    result = error.error.message.trim();
  } else {
    let text: string;
    try {
      text = String(error);
    } catch {
      text = "";
    }
    result = text.replace(/^Error:\s*/, "").trim();
  }
  return result === "" ? fallback : result;
}
