// Which BA documents open in the preview. A previewed page runs in the program's own origin,
// which reaches the back end, so only a plain raster image is shown: the reply must say it is
// one and its first bytes must agree. Everything else (PDF, spreadsheets, HTML, SVG) is saved.

const SIGNATURES: { type: string; bytes: number[] }[] = [
  { type: "image/png", bytes: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a] },
  { type: "image/jpeg", bytes: [0xff, 0xd8, 0xff] },
  { type: "image/gif", bytes: [0x47, 0x49, 0x46, 0x38] },
  { type: "image/webp", bytes: [0x52, 0x49, 0x46, 0x46] },
];

function startsWith(data: Uint8Array, bytes: number[]): boolean {
  return data.length >= bytes.length && bytes.every((b, i) => data[i] === b);
}

function isWebp(data: Uint8Array): boolean {
  return String.fromCharCode(...data.subarray(8, 12)) === "WEBP";
}

/** The image type to preview the file as, or null when it is to be saved. */
export function previewImageType(contentType: string | null, data: Uint8Array): string | null {
  const declared = (contentType ?? "").split(";")[0]!.trim().toLowerCase();
  const alias = declared === "image/jpg" ? "image/jpeg" : declared;
  const sig = SIGNATURES.find((s) => s.type === alias);
  if (!sig || !startsWith(data, sig.bytes)) return null;
  if (alias === "image/webp" && !isWebp(data)) return null;
  return alias;
}
