import { clipboard, fs } from "@/shell";

// A photo taken from the clipboard for the screens that accept pasted photos: the clipboard's
// image, else an image file named in its text, else a paste event. A file named in the
// clipboard is read only when it is a PNG or JPEG image of at most 5 MB, its size checked
// before a byte of it is read.

export const MAX_PASTED_BYTES = 5 * 1024 * 1024;
const PASTE_EVENT_WAIT_MS = 8_000;
// Beyond this the clipboard's pixels are no photo worth drawing (and no canvas would take them).
const MAX_PIXELS = 50_000_000;

export type PasteResult =
  | { kind: "image"; file: File; dataUrl: string }
  | { kind: "none" }
  | { kind: "too-large" }
  | { kind: "not-image" };

const IMAGE_TYPES: Record<string, string> = { png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg" };

/** The media type of an accepted image path, by its extension; undefined for anything else. */
export function imageTypeOfPath(path: string): string | undefined {
  const m = /\.([A-Za-z0-9]+)$/.exec(path);
  return m ? IMAGE_TYPES[m[1]!.toLowerCase()] : undefined;
}

/** The local paths named by `file:` lines of a clipboard text; comments and blanks skipped. */
export function filePathsOf(text: string): string[] {
  const out: string[] = [];
  for (const raw of text.split(/\r?\n/).slice(0, 100)) {
    const line = raw.trim();
    if (!line || line.startsWith("#") || !line.startsWith("file:")) continue;
    try {
      const url = new URL(line);
      if (url.protocol !== "file:" || (url.host !== "" && url.host !== "localhost")) continue;
      const path = decodeURIComponent(url.pathname);
      if (path.startsWith("/") && !path.includes("\0")) out.push(path);
    } catch {
      // not a file address
    }
  }
  return out;
}

export function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("Gagal membaca file"));
    reader.readAsDataURL(blob);
  });
}

async function asResult(file: File): Promise<PasteResult> {
  if (file.size === 0) return { kind: "none" };
  if (file.size > MAX_PASTED_BYTES) return { kind: "too-large" };
  return { kind: "image", file, dataUrl: await readAsDataUrl(file) };
}

async function fromClipboardImage(): Promise<PasteResult | undefined> {
  const image = await clipboard.readImage();
  const { width, height, rgba } = image;
  if (!(width > 0 && height > 0)) return { kind: "none" };
  if (width * height > MAX_PIXELS || rgba.length !== width * height * 4) return { kind: "none" };
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return undefined;
  ctx.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) return undefined;
  return asResult(new File([blob], `pasted-${Date.now()}.png`, { type: "image/png" }));
}

// undefined: the text named no file, try the next way.
async function fromClipboardText(): Promise<PasteResult | undefined> {
  const text = await clipboard.readText();
  if (!text || !text.trim()) return { kind: "none" };
  const paths = filePathsOf(text);
  if (paths.length === 0) return undefined;
  let refused: PasteResult = { kind: "not-image" };
  for (const path of paths) {
    const type = imageTypeOfPath(path);
    if (!type) continue;
    try {
      const st = await fs.stat(path);
      if (!st.isFile) continue;
      if (st.size > MAX_PASTED_BYTES) {
        refused = { kind: "too-large" };
        continue;
      }
      const bytes = await fs.readFile(path);
      // The file may have grown since it was measured.
      if (bytes.length > MAX_PASTED_BYTES) {
        refused = { kind: "too-large" };
        continue;
      }
      const name = path.slice(path.lastIndexOf("/") + 1);
      const result = await asResult(new File([bytes as BlobPart], name, { type }));
      if (result.kind === "image") return result;
    } catch (error) {
      console.warn("[PASTE-IMAGE] file from clipboard text not readable:", getMessage(error));
    }
  }
  return refused;
}

function fromPasteEvent(): Promise<PasteResult> {
  return new Promise((resolve) => {
    const area = document.createElement("textarea");
    area.setAttribute("aria-hidden", "true");
    area.style.cssText = "position:fixed;left:-9999px;top:0;opacity:0;";
    let done = false;
    const finish = (r: PasteResult) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      area.removeEventListener("paste", onPaste);
      area.remove();
      resolve(r);
    };
    const onPaste = (e: ClipboardEvent) => {
      const data = e.clipboardData;
      const files = [...(data?.files ?? [])];
      for (const item of [...(data?.items ?? [])]) {
        const f = item.kind === "file" ? item.getAsFile() : null;
        if (f) files.push(f);
      }
      const image = files.find((f) => f.type.startsWith("image/"));
      if (!image) return;
      e.preventDefault();
      void asResult(image).then(finish, () => finish({ kind: "none" }));
    };
    const timer = setTimeout(() => finish({ kind: "none" }), PASTE_EVENT_WAIT_MS);
    area.addEventListener("paste", onPaste);
    document.body.appendChild(area);
    area.focus();
    try {
      document.execCommand("paste");
    } catch (error) {
      console.warn("[PASTE-IMAGE] paste command failed:", getMessage(error));
    }
  });
}

const getMessage = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/** A photo from the clipboard, trying each way in turn; a way that fails is logged and skipped. */
export async function pasteImageFromClipboard(): Promise<PasteResult> {
  try {
    const r = await fromClipboardImage();
    if (r) return r;
  } catch (error) {
    console.info("[PASTE-IMAGE] no image in the clipboard:", getMessage(error));
  }
  try {
    const r = await fromClipboardText();
    if (r) return r;
  } catch (error) {
    console.info("[PASTE-IMAGE] clipboard text not readable:", getMessage(error));
  }
  return fromPasteEvent();
}
