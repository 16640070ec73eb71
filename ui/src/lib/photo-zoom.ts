// Zoom and gallery rules of the photo viewer.

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 5;

export interface Pan {
  x: number;
  y: number;
}

/** Zooms to `requested` about the viewport point (x, y): the content point under it stays there. */
export function zoomAtPoint(
  x: number,
  y: number,
  requested: number,
  zoom: number,
  pan: Pan,
  width: number,
  height: number,
): { zoom: number; pan: Pan } {
  const z = Math.min(requested, MAX_ZOOM);
  if (!(z > MIN_ZOOM)) return { zoom: MIN_ZOOM, pan: { x: 0, y: 0 } };
  const cx = width / 2 + pan.x;
  const cy = height / 2 + pan.y;
  const ox = (x - cx) / zoom;
  const oy = (y - cy) / zoom;
  return { zoom: z, pan: { x: x - ox * z - width / 2, y: y - oy * z - height / 2 } };
}

export interface GalleryPhoto {
  src: string;
  label?: string;
}

const MAX_GALLERY = 500;

/** The photos of a `gallery` search parameter; empty on anything malformed. */
export function readGallery(text: unknown): GalleryPhoto[] {
  if (typeof text !== "string" || text === "" || text.length > 1_000_000) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const out: GalleryPhoto[] = [];
  for (const item of value.slice(0, MAX_GALLERY)) {
    const p = item as { src?: unknown; label?: unknown } | null;
    if (typeof p?.src !== "string" || p.src === "") continue;
    out.push(typeof p.label === "string" ? { src: p.src, label: p.label } : { src: p.src });
  }
  return out;
}

/** The start position in a gallery of `length` photos. */
export function startIndex(index: unknown, length: number): number {
  const n = typeof index === "number" ? index : typeof index === "string" ? Number(index) : 0;
  const i = Number.isFinite(n) ? Math.trunc(n) : 0;
  return Math.max(0, Math.min(length - 1, i));
}

export interface ViewerSearch {
  src?: string;
  title?: string;
  gallery?: string;
  index?: number | string;
}

/**
 * The viewer's search parameters as the router hands them over. Its parser reads every value as
 * JSON when it can, so the gallery's JSON text arrives as an array: it is turned back into text.
 */
export function viewerSearch(s: Record<string, unknown>): ViewerSearch {
  const out: ViewerSearch = {};
  if (typeof s.src === "string") out.src = s.src;
  if (typeof s.title === "string") out.title = s.title;
  if (typeof s.gallery === "string") out.gallery = s.gallery;
  else if (Array.isArray(s.gallery)) out.gallery = JSON.stringify(s.gallery);
  if (typeof s.index === "number" || typeof s.index === "string") out.index = s.index;
  return out;
}
