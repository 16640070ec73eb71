// The user interface's one door to the back end. Pages never talk to the shell any other way.
//
// Two hosts stand behind it and behave the same: the desktop window (the shell injects
// `window.__CVV_SHELL__` before any page script runs) and the loopback bridge used by headless
// browsers (the page is opened with `?secret=…`, calls go to POST /__ipc, events come from
// /__events as Server-Sent Events).

import type { CommandArgs, CommandName, CommandResults } from "./commands.gen";
import { CallError, errorKind, isErrorKind } from "./errors";

export type { CommandArgs, CommandName, CommandResults };

export type UnlistenFn = () => void;
export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}
export type EventCallback<T> = (event: ShellEvent<T>) => void;

// What the desktop shell injects.
interface DesktopShell {
  label: string;
  // Sends one call, resolves with the answer text of the back end ({"ok":…,"value"|"error"}).
  post(message: string): Promise<string>;
  // Set by this module: the shell calls it for every event.
  dispatch?: (event: string, payload: unknown) => void;
}

declare global {
  interface Window {
    __CVV_SHELL__?: DesktopShell;
  }
}

const SECRET_KEY = "cvv.bridge.secret";
const LABEL_KEY = "cvv.window.label";

function readSearch(name: string): string | null {
  try {
    return new URLSearchParams(window.location.search).get(name);
  } catch {
    return null;
  }
}

function bridgeSecret(): string | null {
  const fromUrl = readSearch("secret");
  if (fromUrl) {
    sessionStorage.setItem(SECRET_KEY, fromUrl);
    return fromUrl;
  }
  return sessionStorage.getItem(SECRET_KEY);
}

/** True inside the application's own window (desktop or bridge), false in a plain browser. */
export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && (window.__CVV_SHELL__ !== undefined || bridgeSecret() !== null);
}

/** The label of the window this page runs in ("main", "nota-…", …). */
export function getCurrentWindowLabel(): string {
  if (window.__CVV_SHELL__) return window.__CVV_SHELL__.label;
  const fromUrl = readSearch("__label");
  if (fromUrl) {
    sessionStorage.setItem(LABEL_KEY, fromUrl);
    return fromUrl;
  }
  return sessionStorage.getItem(LABEL_KEY) ?? "main";
}

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: string;
  kind?: string;
}

async function send(cmd: string, args: unknown): Promise<Envelope> {
  const message = JSON.stringify({ cmd, args, label: getCurrentWindowLabel() });
  const desktop = window.__CVV_SHELL__;
  if (desktop) return JSON.parse(await desktop.post(message)) as Envelope;
  const secret = bridgeSecret();
  if (!secret) return { ok: false, error: "Aplikasi tidak berjalan di dalam shell desktop", kind: "internal" };
  const response = await fetch("/__ipc", {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Bridge-Secret": secret },
    body: message,
  });
  if (!response.ok) return { ok: false, error: `Bridge menolak panggilan (${response.status})`, kind: "internal" };
  return (await response.json()) as Envelope;
}

async function call<T>(cmd: string, args: unknown): Promise<T> {
  let envelope: Envelope;
  try {
    envelope = await send(cmd, args);
  } catch (e) {
    // The back end itself could not be asked (the bridge is gone, the answer is no JSON).
    throw new CallError(String(e instanceof Error ? e.message : e), "internal");
  }
  if (!envelope.ok) {
    const kind = isErrorKind(envelope.kind) ? envelope.kind : "internal";
    throw new CallError(typeof envelope.error === "string" ? envelope.error : "unknown error", kind);
  }
  return envelope.value as T;
}

// The argument object may be left out when the command has no required key.
type ArgsOf<C extends CommandName> =
  Record<string, never> extends CommandArgs[C] ? [args?: CommandArgs[C]] : [args: CommandArgs[C]];

/**
 * Calls a back-end command of the command table (its names, keys and answers are in
 * commands.gen.ts). Resolves with its value; rejects with a `CallError`: the sentence to show and
 * the kind the page decides by.
 */
export function invoke<C extends CommandName>(cmd: C, ...args: ArgsOf<C>): Promise<CommandResults[C]> {
  return call(cmd, args[0] ?? {});
}

/**
 * Commands that screens of the frame call although their subsystems are not built yet. They are
 * not in the command table, so they are untyped; until they land the back end answers
 * "Command {name} not found" and the callers stay quiet (see `isCommandMissing`).
 */
export type PendingCommand =
  | "get_notas"
  | "sync_queue_get_stats"
  | "create_invoice"
  | "kirim_invoice"
  | "input_pembayaran_mill"
  | "undo_no_reflas_correction";

/** Calls a command that may not be registered yet; answers and failures as `invoke`. */
export function invokePending<T = unknown>(cmd: PendingCommand, args: Record<string, unknown> = {}): Promise<T> {
  return call(cmd, args);
}

/**
 * True when a failure of a pending command is the dispatcher's answer for a name it does not
 * know: these commands have no handler yet, so their "not found" can be nothing else.
 */
export function isCommandMissing(error: unknown): boolean {
  return errorKind(error) === "not_found";
}

/** The answer of a command that may not be registered yet. */
export type Optional<T> = { available: true; value: T } | { available: false };

/** As `invokePending`, but a command that is not registered answers `{available: false}`. */
export async function invokeIfRegistered<T = unknown>(
  cmd: PendingCommand,
  args: Record<string, unknown> = {},
): Promise<Optional<T>> {
  try {
    return { available: true, value: await invokePending<T>(cmd, args) };
  } catch (error) {
    if (isCommandMissing(error)) return { available: false };
    throw error;
  }
}

/** A shell plugin's command, "plugin:name|command"; these are not in the command table. */
export type PluginCommand = `plugin:${string}|${string}`;

/** Calls a shell plugin's command; answers and failures as `invoke`. */
export function invokePlugin<T = unknown>(cmd: PluginCommand, args: Record<string, unknown> = {}): Promise<T> {
  return call(cmd, args);
}

// ---- events ------------------------------------------------------------------------------

type Listener = { id: number; event: string; cb: EventCallback<unknown> };
const listeners: Listener[] = [];
let nextListenerId = 1;
let eventSource: EventSource | null = null;

function deliver(event: string, payload: unknown): void {
  for (const l of [...listeners]) if (l.event === event) l.cb({ event, id: l.id, payload });
}

function connectEvents(): void {
  const desktop = window.__CVV_SHELL__;
  if (desktop) {
    desktop.dispatch = deliver;
    return;
  }
  const secret = bridgeSecret();
  if (!secret || eventSource) return;
  const label = encodeURIComponent(getCurrentWindowLabel());
  eventSource = new EventSource(`/__events?label=${label}&secret=${encodeURIComponent(secret)}`);
  eventSource.onmessage = (m: MessageEvent<string>) => {
    try {
      const { event, payload } = JSON.parse(m.data) as { event: string; payload: unknown };
      // The bridge asks a page to close when its window is closed by label.
      if (event === "__cvv:close") {
        window.close();
        return;
      }
      deliver(event, payload);
    } catch {
      // A malformed event is dropped; the stream goes on.
    }
  };
}

/** Listens to a back-end event; resolves with the function that stops listening. */
export async function listen<T>(event: string, cb: EventCallback<T>): Promise<UnlistenFn> {
  connectEvents();
  const id = nextListenerId++;
  listeners.push({ id, event, cb: cb as EventCallback<unknown> });
  return () => {
    const i = listeners.findIndex((l) => l.id === id);
    if (i >= 0) listeners.splice(i, 1);
  };
}

/** Sends an event to every window. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invokePlugin("plugin:event|emit", { event, payload });
}

// ---- windows -----------------------------------------------------------------------------

export interface WindowOptions {
  url: string; // a path of the application, with its search part
  title: string;
  width: number;
  height: number;
}

export type WindowEvent = "created" | "error" | "destroyed";

/**
 * Opens a window of the application. Resolves when the window exists; rejects with the
 * shell's error text (for example a label that is already taken).
 */
export async function createWindow(label: string, options: WindowOptions): Promise<void> {
  await invokePlugin("plugin:webview|create_webview_window", { label, ...options });
}

/** Closes the window with that label, or this window when none is given. */
export async function closeWindow(label?: string): Promise<void> {
  await invokePlugin("plugin:window|close", { label: label ?? getCurrentWindowLabel() });
}

// ---- plugins -----------------------------------------------------------------------------

export const app = {
  getName: () => invokePlugin<string>("plugin:app|name"),
  getVersion: () => invokePlugin<string>("plugin:app|version"),
  getIdentifier: () => invokePlugin<string>("plugin:app|identifier"),
};

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export const dialog = {
  save: (options: { defaultPath?: string; filters?: DialogFilter[]; title?: string } = {}) =>
    invokePlugin<string | null>("plugin:dialog|save", { options }),
  open: (options: { filters?: DialogFilter[]; multiple?: boolean; directory?: boolean; title?: string } = {}) =>
    invokePlugin<string | string[] | null>("plugin:dialog|open", { options }),
  ask: (message: string, options: { title?: string; kind?: "info" | "warning" | "error" } = {}) =>
    invokePlugin<boolean>("plugin:dialog|ask", { message, ...options }),
  confirm: (message: string, options: { title?: string; kind?: "info" | "warning" | "error" } = {}) =>
    invokePlugin<boolean>("plugin:dialog|confirm", { message, ...options }),
  message: (message: string, options: { title?: string; kind?: "info" | "warning" | "error" } = {}) =>
    invokePlugin<void>("plugin:dialog|message", { message, ...options }),
};

function toBase64(bytes: Uint8Array): string {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}
function fromBase64(text: string): Uint8Array {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

export const fs = {
  readFile: async (path: string) => fromBase64(await invokePlugin<string>("plugin:fs|read_file", { path })),
  /** Size in bytes and kind of a path, without reading it. */
  stat: (path: string) => invokePlugin<{ size: number; isFile: boolean; isDirectory: boolean }>("plugin:fs|stat", { path }),
  writeFile: (path: string, data: Uint8Array) =>
    invokePlugin<void>("plugin:fs|write_file", { path, data: toBase64(data) }),
};

export interface ClipboardImage {
  rgba: Uint8Array;
  width: number;
  height: number;
}

export const clipboard = {
  readText: () => invokePlugin<string>("plugin:clipboard-manager|read_text"),
  writeText: (text: string) => invokePlugin<void>("plugin:clipboard-manager|write_text", { text }),
  readImage: async (): Promise<ClipboardImage> => {
    const image = await invokePlugin<{ rgba: string; width: number; height: number }>("plugin:clipboard-manager|read_image");
    return { rgba: fromBase64(image.rgba), width: image.width, height: image.height };
  },
};

export const notification = {
  isPermissionGranted: () => invokePlugin<boolean | null>("plugin:notification|is_permission_granted"),
  requestPermission: () => invokePlugin<"granted" | "denied" | "default">("plugin:notification|request_permission"),
  sendNotification: (options: { title: string; body?: string }) => invokePlugin<void>("plugin:notification|notify", { options }),
};

export const opener = {
  openUrl: (url: string) => invokePlugin<void>("plugin:opener|open_url", { url }),
  revealItemInDir: (path: string) => invokePlugin<void>("plugin:opener|reveal_item_in_dir", { path }),
};

export const process = {
  restart: () => invokePlugin<void>("plugin:process|restart"),
  exit: (code = 0) => invokePlugin<void>("plugin:process|exit", { code }),
};

export type UpdateEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface Update {
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
  /** Downloads and verifies the package and keeps it; resolves with the kept file's path. */
  downloadAndInstall(onEvent?: (e: UpdateEvent) => void): Promise<string>;
}

export const updater = {
  /** The available update, or null when this is the newest version. */
  check: async (): Promise<Update | null> => {
    const found = await invokePlugin<{ version: string; currentVersion: string; date?: string; body?: string } | null>(
      "plugin:updater|check",
    );
    if (!found) return null;
    return {
      ...found,
      downloadAndInstall: async (onEvent) => {
        const unlisten = onEvent
          ? await listen<UpdateEvent>("updater:progress", (e) => onEvent(e.payload))
          : undefined;
        try {
          return await invokePlugin<string>("plugin:updater|download_and_install");
        } finally {
          unlisten?.();
        }
      },
    };
  },
};
