import { dialog, fs, type DialogFilter } from "@/shell";
import { toast } from "@/lib/toast";

export type ExportKind = "pdf" | "xlsx" | "csv";

const KINDS: Record<ExportKind, { name: string; done: string }> = {
  pdf: { name: "PDF", done: "PDF berhasil disimpan" },
  xlsx: { name: "Excel", done: "Excel berhasil disimpan" },
  csv: { name: "CSV", done: "CSV berhasil disimpan" },
};

/** Asks where to save the bytes and writes them there: the chosen path, or null when cancelled. */
export async function saveBytesAs(data: Uint8Array | ArrayBuffer, fileName: string, filter: DialogFilter): Promise<string | null> {
  const path = await dialog.save({ defaultPath: fileName, filters: [filter] });
  if (!path) return null;
  await fs.writeFile(path, data instanceof Uint8Array ? data : new Uint8Array(data));
  return path;
}

/** The success toast of a screen whose document has words of its own for it. */
export interface SavedToast {
  title: string;
  description?: string;
}

/** Asks where to save an exported document and writes it; true when the file was written. */
export async function saveExportedFile(
  data: Uint8Array | ArrayBuffer,
  fileName: string,
  kind: ExportKind,
  saved?: SavedToast,
): Promise<boolean> {
  const k = KINDS[kind];
  try {
    const path = await saveBytesAs(data, fileName, { name: k.name, extensions: [kind] });
    if (!path) return false;
    if (saved) toast.success(saved.title, saved.description ? { description: saved.description } : undefined);
    else toast.success(k.done);
    return true;
  } catch (error) {
    console.error("Save file failed:", error);
    toast.error(`Gagal menyimpan ${kind.toUpperCase()}`);
    return false;
  }
}
