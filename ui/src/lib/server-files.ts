import { getApiBaseUrl } from "@/lib/errors";

// A file the server names (a photo, a proof) is fetched with the user's bearer token, so it may
// come only from the configured server: same scheme, host and port.

/** The address to fetch `src` from, or null when it is not on the configured server. */
export function serverFileUrl(src: string, base: string = getApiBaseUrl()): string | null {
  let server: URL;
  try {
    server = new URL(base);
  } catch {
    return null;
  }
  if (server.protocol !== "http:" && server.protocol !== "https:") return null;
  if (/^[a-z][a-z0-9+.-]*:/i.test(src) || src.startsWith("//") || src.startsWith("\\")) {
    try {
      const u = new URL(src);
      return u.origin === server.origin ? u.toString() : null;
    } catch {
      return null;
    }
  }
  const url = `${base.replace(/\/$/, "")}${src.startsWith("/") ? src : `/${src}`}`;
  try {
    return new URL(url).origin === server.origin ? url : null;
  } catch {
    return null;
  }
}
