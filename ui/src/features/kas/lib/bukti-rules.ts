// The capital screens' proof files: their size and type are checked before a byte is read.

export const MAX_BUKTI_BYTES = 5 * 1024 * 1024;
export const BUKTI_TYPES = ["image/jpeg", "image/png", "image/jpg", "application/pdf"] as const;

/** Why a chosen file is refused, or undefined when it may be used. */
export function buktiRefusal(file: { size: number; type: string }): string | undefined {
  if (file.size > MAX_BUKTI_BYTES) return "Ukuran file maksimal 5MB";
  if (!(BUKTI_TYPES as readonly string[]).includes(file.type)) return "Format file harus JPG, PNG, atau PDF";
  return undefined;
}

/** A data address's content without everything up to and including its first comma. */
export const base64Of = (dataUrl: string): string => dataUrl.slice(dataUrl.indexOf(",") + 1);
