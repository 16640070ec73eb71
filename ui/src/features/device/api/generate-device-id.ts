import { invoke } from "@/shell";

export const DEVICE_ID_KEY = "cv_varlo_device_id";

function randomBase36(length: number): string {
  let out = "";
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

/** A new `device-…` id from the back end. */
export function generateDeviceId(): Promise<string> {
  return invoke("generate_device_id");
}

/** The installation's device id, made once (by the back end when it can) and kept. */
export async function ensureDeviceId(): Promise<string> {
  const stored = localStorage.getItem(DEVICE_ID_KEY);
  if (stored) return stored;
  let id: string;
  try {
    id = await generateDeviceId();
  } catch (error) {
    console.warn("[DEVICE-ID] ⚠️ generate_device_id gagal, memakai id lokal:", error);
    id = `device-${Date.now()}-${randomBase36(13)}`;
  }
  localStorage.setItem(DEVICE_ID_KEY, id);
  return id;
}
