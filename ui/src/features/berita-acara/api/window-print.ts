import { invokePlugin, isDesktopShell, notification } from "@/shell";

// The preview window's print and its desktop notice, through the shell.

/** Prints the current page through the web view; in a plain browser its own print. */
export async function printPage(): Promise<void> {
  if (!isDesktopShell()) {
    window.print();
    return;
  }
  try {
    await invokePlugin("plugin:webview|print");
  } catch {
    window.print();
  }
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
