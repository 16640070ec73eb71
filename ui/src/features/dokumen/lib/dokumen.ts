// The important documents' rules: categories, file types, sizes and tags.

export const KATEGORI_DOKUMEN = [
  { id: "legal", label: "Legal" },
  { id: "kontrak", label: "Kontrak" },
  { id: "keuangan", label: "Keuangan" },
  { id: "operasional", label: "Operasional" },
] as const;

export const MAX_DOKUMEN_BYTES = 5_242_880;
export const DOKUMEN_ACCEPT = ".pdf,.doc,.docx,.xls,.xlsx,.xlsm,.ppt,.pptx,.csv,.txt,.jpg,.jpeg,.png,.webp";
export const IMAGE_TYPES = ["jpg", "jpeg", "png", "webp"];

export function kategoriDokumenLabel(id: string): string {
  return KATEGORI_DOKUMEN.find((k) => k.id === id)?.label ?? id;
}

/** The text after a name's last ".", lower-cased; empty without one. */
export function fileTypeOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The name without its last extension. */
export function baseName(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? name : name.slice(0, dot);
}

export function formatUkuranFile(size?: number | null): string {
  if (!size) return "";
  if (size < 1024) return `${size} B`;
  if (size < 1_048_576) return `${Math.round(size / 1024)} KB`;
  return `${(size / 1_048_576).toFixed(1)} MB`;
}

/** Tags from "a, b, , a": trimmed, empty and repeated pieces dropped, first occurrence kept. */
export function parseTags(text: string): string[] {
  const out: string[] = [];
  for (const piece of text.split(",")) {
    const t = piece.trim();
    if (t !== "" && !out.includes(t)) out.push(t);
  }
  return out;
}

export type DokumenIcon = "spreadsheet" | "image" | "document" | "file";

export function iconKind(fileType?: string | null): DokumenIcon {
  const t = (fileType ?? "").toLowerCase();
  if (["xls", "xlsx", "xlsm", "csv"].includes(t)) return "spreadsheet";
  if (IMAGE_TYPES.includes(t)) return "image";
  if (["pdf", "doc", "docx", "ppt", "pptx", "txt"].includes(t)) return "document";
  return "file";
}
