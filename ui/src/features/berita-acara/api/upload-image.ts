import { invoke } from "@/shell";
import { readAsDataUrl } from "@/lib/paste-image";

/**
 * Stores one file through the back end's `upload_image` and answers its stored address; offline
 * that is a "pending://" address the sync replaces only where a queued change carries it.
 */
export async function uploadFile(imageType: string, date: string, file: Blob & { name: string }): Promise<string> {
  const dataUrl = await readAsDataUrl(file);
  const fileContent = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const answer = (await invoke("upload_image", { imageType, date, fileName: file.name, fileContent })) as { url?: unknown } | null;
  if (!answer || typeof answer.url !== "string" || answer.url === "") throw new Error("Response tidak berisi url");
  return answer.url;
}
