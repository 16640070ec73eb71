import { getApiBaseUrl } from "@/lib/errors";
import { restFetch } from "@/lib/rest";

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

export const MAX_SERVER_FILE_MB = 100;

/**
 * The bytes of a file the server names by its path ("/uploads/…"): fetched only from the
 * configured server with the session's token; a status outside 2xx fails with "Gagal membuka
 * ({status})".
 */
export async function fetchServerFile(path: string): Promise<Uint8Array> {
  const url = path.startsWith("/") && !path.startsWith("//") && !path.includes("\\") ? serverFileUrl(path) : null;
  if (!url) throw new Error("Alamat berkas bukan dari server aplikasi");
  const reply = await restFetch(url, {}, true);
  if (reply.status < 200 || reply.status > 299) throw new Error(`Gagal membuka (${reply.status})`);
  const tooLarge = new Error(`Berkas terlalu besar (maks ${MAX_SERVER_FILE_MB} MB)`);
  if (Number(reply.headers.get("Content-Length") ?? 0) > MAX_SERVER_FILE_MB * 1024 * 1024) throw tooLarge;
  const bytes = new Uint8Array(await reply.arrayBuffer());
  if (bytes.byteLength > MAX_SERVER_FILE_MB * 1024 * 1024) throw tooLarge;
  return bytes;
}
