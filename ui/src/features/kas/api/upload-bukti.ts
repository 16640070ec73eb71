import { invoke } from "@/shell";

/** Where the server files a proof: the capital draw, a transfer, an expense or a transfer out. */
export type BuktiKind = "modal" | "pembayaran" | "pengeluaran";

export const NO_URL = "Response tidak berisi url";
export const PROOF_NEEDS_SERVER = "Foto bukti hanya bisa diupload saat online";

/**
 * Uploads a proof (its Base64 text) and answers its stored address. A parked upload (the back end
 * lost the server meanwhile) is no address a capital write can carry: the submit stops instead.
 */
export async function uploadBukti(kind: BuktiKind, date: string, fileName: string, base64: string): Promise<string> {
  const answer = (await invoke("upload_image", { imageType: kind, date, fileName, fileContent: base64 })) as { url?: unknown } | null;
  const url = answer && typeof answer === "object" ? answer.url : undefined;
  if (typeof url !== "string" || url === "") throw new Error(NO_URL);
  if (url.startsWith("pending://")) throw new Error(PROOF_NEEDS_SERVER);
  return url;
}
