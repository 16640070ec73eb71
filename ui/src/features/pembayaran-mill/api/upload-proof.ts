import { invoke } from "@/shell";
import { readAsDataUrl } from "@/lib/paste-image";

export const MAX_PROOF_BYTES = 5 * 1024 * 1024;
export const TRANSFER_PROOF_TYPES = ["image/jpeg", "image/png"];
export const MANUAL_PROOF_TYPES = ["image/jpeg", "image/png", "image/webp", "application/pdf"];

/** Why a proof file is not taken, or null: its size and type are checked before any upload. */
export function proofFault(file: File, types: readonly string[]): string | null {
  if (file.size > MAX_PROOF_BYTES) return "Ukuran file maksimal 5MB";
  if (!types.includes(file.type)) return types.includes("application/pdf") ? "Format file harus gambar atau PDF" : "Format file harus JPG atau PNG";
  return null;
}

/**
 * Uploads a proof of a mill payment and answers its stored address. Offline the back end keeps
 * the file and answers a "pending://" address, which only a queued save may carry (`parked`).
 */
export async function uploadProof(file: File, date: string, parked: "allowed" | "refused"): Promise<string> {
  let dataUrl: string;
  try {
    dataUrl = await readAsDataUrl(file);
  } catch (error) {
    throw new Error(error instanceof Error && error.message ? error.message : "Gagal membaca file", { cause: error });
  }
  const fileContent = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const answer = (await invoke("upload_image", { imageType: "pembayaran-mill", date, fileName: file.name, fileContent })) as { url?: unknown } | null;
  const url = answer && typeof answer === "object" ? answer.url : undefined;
  if (typeof url !== "string" || url === "") throw new Error("Response tidak berisi url");
  if (parked === "refused" && url.startsWith("pending://")) throw new Error("Bukti hanya bisa diupload saat online");
  return url;
}
