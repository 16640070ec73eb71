import { isDesktopShell, notification } from "@/shell";

// The preview window's print and its desktop notice.

/**
 * Prints the current page. The web view's own print (its dialog, "save as PDF" among the
 * printers) is what `window.print` opens; the shell's print command acknowledges and does nothing.
 */
export function printPage(): void {
  window.print();
}

/** A desktop notification; a courtesy only, failures are ignored. */
export async function notifyDesktop(title: string, body: string): Promise<void> {
  try {
    if (!isDesktopShell()) return;
    let granted = (await notification.isPermissionGranted()) === true;
    if (!granted) granted = (await notification.requestPermission()) === "granted";
    if (granted) await notification.sendNotification({ title, body });
  } catch {
    // A courtesy only.
  }
}
