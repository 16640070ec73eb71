import { invoke } from "@/shell";
import { readAsDataUrl } from "@/lib/paste-image";

/** Stores a deposit's proof through `upload_image` and answers its address. */
export async function uploadBuktiSetor(date: string, file: File): Promise<string> {
  let dataUrl: string;
  try {
    dataUrl = await readAsDataUrl(file);
  } catch {
    throw new Error("Gagal membaca file");
  }
  const fileContent = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const answer = (await invoke("upload_image", { imageType: "pembayaran-pajak", date, fileName: file.name, fileContent })) as { url?: unknown } | null;
  if (!answer || typeof answer.url !== "string" || answer.url === "") throw new Error("Response tidak berisi url");
  return answer.url;
}
