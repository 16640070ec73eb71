import { closeWindow, createWindow, getCurrentWindowLabel, isDesktopShell, listen } from "@/shell";

// Windows of their own for a route of the application (a nota, a photo, a preview).

export interface StandaloneOptions {
  label?: string;
  title: string;
  width?: number;
  height?: number;
}

/** True in the program's main window, the one that toasts and beeps for live changes. */
export function isMainWindow(): boolean {
  return getCurrentWindowLabel() === "main";
}

/** True when this window shows a route alone, without sidebar and header. */
export function isStandaloneWindow(): boolean {
  if (typeof window === "undefined") return false;
  const v = new URLSearchParams(window.location.search).get("standalone");
  return v === "1" || v === "true";
}

/** The address of `path` with `search` and `standalone=1` (added last, replacing any value). */
export function standaloneUrl(path: string, search: Record<string, string> = {}): string {
  const params = new URLSearchParams();
  for (const [k, v] of Object.entries(search)) if (k !== "standalone") params.set(k, v);
  params.set("standalone", "1");
  return `${window.location.origin}${path.startsWith("/") ? path : `/${path}`}?${params.toString()}`;
}

export interface ChildWindow {
  label: string;
  /** Settles when the shell has created the window; rejects with its error text. */
  created: Promise<void>;
}

const children: ChildWindow[] = [];

function forget(label: string): void {
  const i = children.findIndex((c) => c.label === label);
  if (i >= 0) children.splice(i, 1);
}

// The shell tells the opener when one of its windows is gone.
void listen<{ label?: unknown }>("window:destroyed", (e) => {
  if (typeof e.payload?.label !== "string") return;
  console.log("[STANDALONE-WINDOW] destroyed", e.payload.label);
  forget(e.payload.label);
}).catch(() => {});

export function openStandaloneWindow(
  path: string,
  search: Record<string, string> = {},
  options: StandaloneOptions,
): ChildWindow {
  // Outside the application's window there is nothing to open a window in: callers fall back.
  if (!isDesktopShell()) throw new Error("Jendela baru hanya tersedia di aplikasi desktop");
  const url = standaloneUrl(path, search);
  const label = options.label ?? `standalone-${path.replaceAll("/", "-")}-${Date.now()}`;
  const width = options.width ?? 950;
  const height = options.height ?? 750;
  console.log("[STANDALONE-WINDOW] create requested", { path, label, title: options.title, width, height, url });
  // The shell takes a path of the application: the origin stays ours by construction.
  const relative = url.slice(window.location.origin.length);
  const created = createWindow(label, { url: relative, title: options.title, width, height }).then(
    () => console.log("[STANDALONE-WINDOW] created", label),
    (error: unknown) => {
      console.error("[STANDALONE-WINDOW] create error", label, error);
      throw error;
    },
  );
  const child = { label, created };
  children.push(child);
  return child;
}

/** Closes every window this window opened. */
export async function closeAllChildWindows(): Promise<void> {
  const copy = children.splice(0, children.length);
  await Promise.allSettled(copy.map((c) => closeWindow(c.label)));
  console.log("[STANDALONE-WINDOW] closeAllChildWindows", copy.length);
}

/** A window label from `prefix` and a record's number, every other character than A-Z, a-z, 0-9, "-" and "_" made "_". */
export function windowLabel(prefix: string, text: string): string {
  return prefix + text.replace(/[^A-Za-z0-9_-]/g, "_");
}
