import { reflasService } from "@/entities/reflas/api";
import { readAsDataUrl } from "@/lib/paste-image";
import { invoke } from "@/shell";

// The calls of the delivery edit window besides the read and the save.

export async function calculateNettoThenNilai(bruto: number, gradingPersen: number, hargaTbs: number, insentifHarga: number): Promise<number> {
  const { netto } = await invoke("calculate_netto", { args: { bruto, gradingPersen } });
  return invoke("calculate_nilai_reflas", { args: { netto: Math.round(netto), hargaTbs, insentifHarga } });
}

export async function calculateRawWeightNilai(a: { weight: number; hargaTbs: number; insentifHarga: number; beratMentah: number; hargaBeratMentah: number }): Promise<number> {
  const r = await invoke("calculate_reflas_preview", {
    bruto: a.weight,
    gradingPersen: 0,
    hargaTbs: a.hargaTbs,
    insentifHarga: a.insentifHarga,
    beratBrondolan: 0,
    hargaBrondolan: 0,
    ...(a.beratMentah > 0 ? { beratMentah: a.beratMentah } : {}),
    ...(a.hargaBeratMentah > 0 ? { hargaBeratMentah: a.hargaBeratMentah } : {}),
  });
  return r.nilaiReflas;
}

/** The first delivery a search for the number finds (only that one is looked at). */
export async function firstReflasWithNumber(noReflas: string): Promise<{ id?: string; noReflas?: string } | undefined> {
  return (await reflasService.getReflas({ search: noReflas, limit: 1 })).data[0];
}

export const OFFLINE_PHOTO = "Foto baru hanya bisa disimpan saat online";

/** Uploads a delivery photo; its address, a "pending://" one when the photo was kept offline. */
export async function uploadPhoto(file: File, date: string): Promise<string> {
  const dataUrl = await readAsDataUrl(file);
  const fileContent = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const answer = (await invoke("upload_image", { imageType: "reflas", date, fileName: file.name, fileContent })) as { url?: unknown } | null;
  if (!answer || typeof answer.url !== "string" || answer.url === "") throw new Error("Response tidak berisi url");
  return answer.url;
}

/**
 * Uploads a new photo of a saved delivery; its stored address. An offline upload only parks the
 * photo, and the queued edit would then carry an address no push ever replaces: the save stops
 * instead.
 */
export async function uploadReflasPhoto(file: File, date: string): Promise<string> {
  const url = await uploadPhoto(file, date);
  if (url.startsWith("pending://")) throw new Error(OFFLINE_PHOTO);
  return url;
}
