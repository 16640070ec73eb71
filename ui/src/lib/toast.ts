import { toast as sonner, type ExternalToast } from "sonner";
import { getCurrentWindowLabel, isDesktopShell, notification } from "@/shell";

type Kind = "success" | "error" | "info" | "warning";

const TITLES: Record<Kind, string> = { success: "Sukses", error: "Error", info: "Info", warning: "Peringatan" };
const BODIES: Record<Kind, string> = {
  success: "Operasi berhasil.",
  error: "Terjadi kesalahan.",
  info: "Informasi.",
  warning: "Perhatian.",
};

function mirrorsHere(): boolean {
  if (!isDesktopShell()) return false;
  const label = getCurrentWindowLabel();
  return label.startsWith("main") || label.startsWith("faktur-pajak");
}

/** Sends a toast on as a desktop notification; never awaited, failures ignored. */
export async function mirrorToDesktop(kind: Kind, message: unknown, description: unknown): Promise<void> {
  try {
    if (!mirrorsHere()) return;
    let granted = (await notification.isPermissionGranted()) === true;
    if (!granted) granted = (await notification.requestPermission()) === "granted";
    if (!granted) return;
    const body =
      typeof message === "string" && message !== ""
        ? message
        : typeof description === "string"
          ? description
          : BODIES[kind];
    await notification.sendNotification({ title: TITLES[kind], body });
  } catch {
    // A desktop notification is a courtesy; the toast was already shown.
  }
}

function kind(k: Kind) {
  return (message: React.ReactNode, data?: ExternalToast) => {
    const id = sonner[k](message, data);
    void mirrorToDesktop(k, message, data?.description);
    return id;
  };
}

/** Raise toasts through this: it is sonner's toast, with the desktop mirror on the four kinds. */
export const toast = Object.assign((message: React.ReactNode, data?: ExternalToast) => sonner(message, data), sonner, {
  success: kind("success"),
  error: kind("error"),
  info: kind("info"),
  warning: kind("warning"),
});
