import { dialog, fs } from "@/shell";
import { readRestBytes, restFetch } from "@/lib/rest";
import { MAX_SERVER_FILE_MB, serverFileUrl } from "@/lib/server-files";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { previewImageType } from "../lib/ba-document-kind";
import { fileNameOf } from "../lib/ba-list-rules";

// A BA's document, fetched with the session's token from the configured server only.

export type BaDocument = { kind: "preview"; name: string; url: string } | { kind: "saved" } | { kind: "cancelled" };

export class BaDocumentError extends Error {}

export async function openBaDocument(address: string): Promise<BaDocument> {
  const token = useAuthStore.getState().token;
  if (!token) throw new BaDocumentError("Silakan login untuk membuka file");
  const target = serverFileUrl(address);
  if (!target) throw new BaDocumentError("Alamat file bukan dari server aplikasi");
  const reply = await restFetch(target, {}, true);
  let file: { bytes: Uint8Array<ArrayBuffer>; type: string | null };
  try {
    file = await readRestBytes(reply, MAX_SERVER_FILE_MB * 1024 * 1024, `Gagal mengunduh: ${reply.status}`);
  } catch (error) {
    throw new BaDocumentError(error instanceof Error ? error.message : `Gagal mengunduh: ${reply.status}`, { cause: error });
  }
  const data = file.bytes;
  const name = fileNameOf(address) || "file-ba";
  const type = previewImageType(file.type, data);
  if (type) return { kind: "preview", name, url: URL.createObjectURL(new Blob([data], { type })) };
  const path = await dialog.save({ defaultPath: name, title: "Simpan File BA" });
  if (!path) return { kind: "cancelled" };
  await fs.writeFile(path, data);
  toast.success(`File disimpan: ${name}`);
  return { kind: "saved" };
}
