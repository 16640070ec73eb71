import { invoke } from "@/shell";

// The one way a page stores a chosen file: read as Base64 and handed to the back end's upload,
// which answers the server's address (or a "pending://" one while offline).

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("Gagal membaca file")));
    reader.onerror = () => reject(reader.error ?? new Error("Gagal membaca file"));
    reader.readAsDataURL(file);
  });
}

export async function uploadImageFile(file: File, imageType: string, date: string): Promise<{ url: string; filename: string }> {
  const dataUrl = await readAsDataUrl(file);
  const comma = dataUrl.indexOf(",");
  const fileContent = comma >= 0 ? dataUrl.slice(comma + 1) : dataUrl;
  const answer = (await invoke("upload_image", { imageType, date, fileName: file.name, fileContent })) as {
    url?: unknown;
    filename?: unknown;
  } | null;
  if (!answer || typeof answer.url !== "string") throw new Error("Response tidak berisi url");
  return { url: answer.url, filename: typeof answer.filename === "string" ? answer.filename : file.name };
}
