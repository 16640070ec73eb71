import { create } from "zustand";
import { getErrorMessage } from "@/lib/errors";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";

/** The back end's refusal when a command needs a key the user lacks. */
export const PERMISSION_REFUSAL = "Anda tidak memiliki permission untuk melakukan aksi ini";

function statusOf(error: unknown): number | undefined {
  if (typeof error !== "object" || error === null) return undefined;
  const e = error as { status?: unknown; statusCode?: unknown };
  const s = typeof e.status === "number" ? e.status : e.statusCode;
  return typeof s === "number" ? s : undefined;
}

// "403" counts only as an HTTP status ("status 403", "HTTP 403", "(403)", "403 Forbidden"), not
// as any digits inside a text, so a record numbered 403 or "Rp 1.403.000" is an ordinary failure.
const STATUS_403 = /(?:\b(?:status(?:\s*code)?|http(?:\/[\d.]+)?|code)\s*[:=]?\s*403\b|\(403\)|\b403\s+forbidden)/i;

/** True when a failure is a refusal for lack of rights. */
export function isPermissionError(error: unknown): boolean {
  if (statusOf(error) === 403) return true;
  const t = getErrorMessage(error);
  const l = t.toLowerCase();
  return (
    l.includes("permission") ||
    l.includes(RIGHTS.user.manage) ||
    l.includes("forbidden") ||
    STATUS_403.test(t) ||
    l.includes("unauthorized")
  );
}

/** Permission failures that the calling screen handles itself. */
export function isSilentPermissionError(error: unknown): boolean {
  const l = getErrorMessage(error).toLowerCase();
  return (
    (l.includes(RIGHTS.user.manage) && (l.includes("permission") || l.includes("get_permission") || l.includes("/permission"))) ||
    (l.includes("offline mode not supported") && l.includes("permissions query")) ||
    (l.includes("permission") && (l.includes("forbidden") || l.includes("403") || l.includes("you do not have permission")))
  );
}

export interface ParsedPermissionError {
  message: string;
  requiredPermission?: string;
  action?: string;
}

export function parsePermissionError(error: unknown): ParsedPermissionError {
  const message = getErrorMessage(error);
  const out: ParsedPermissionError = { message };
  const key = /[A-Za-z0-9_-]+:[A-Za-z0-9_-]+/.exec(message);
  if (key) out.requiredPermission = key[0];
  const action = /endpoint=([^\s,]*)/i.exec(message);
  if (action) out.action = action[1];
  return out;
}

interface PermissionDialogState {
  isOpen: boolean;
  error: unknown;
  redirectTo: string;
  openDialog: (error: unknown, redirectTo?: string) => void;
  closeDialog: () => void;
}

export const usePermissionDialogStore = create<PermissionDialogState>()((set) => ({
  isOpen: false,
  error: null,
  redirectTo: "/",
  openDialog: (error, redirectTo = "/") => set({ isOpen: true, error, redirectTo }),
  closeDialog: () => set({ isOpen: false, error: null }),
}));

let noticeShowing = false;

/** A toast now, the permission dialog half a second later; further notices held back for 3 s. */
export function showPermissionDenied(error: unknown, redirectTo = "/"): void {
  if (noticeShowing) return;
  noticeShowing = true;
  toast.error("Akses Ditolak", { description: "Anda tidak memiliki izin untuk melakukan aksi ini.", duration: 5000 });
  setTimeout(() => usePermissionDialogStore.getState().openDialog(error, redirectTo), 500);
  setTimeout(() => {
    noticeShowing = false;
  }, 3000);
}

export function usePermission(key: string): boolean {
  return useAuthStore((s) => !!s.user && s.user.permissions.includes(key));
}
export function useRole(role: string): boolean {
  return useAuthStore((s) => !!s.user && s.user.roles.includes(role));
}
export function useAnyPermission(keys: string[]): boolean {
  const perms = useAuthStore((s) => s.user?.permissions);
  return !!perms && keys.length > 0 && keys.some((k) => perms.includes(k));
}
export function useAllPermissions(keys: string[]): boolean {
  const perms = useAuthStore((s) => s.user?.permissions);
  return !!perms && keys.length > 0 && keys.every((k) => perms.includes(k));
}
export function useAnyRole(roles: string[]): boolean {
  const have = useAuthStore((s) => s.user?.roles);
  return !!have && roles.some((r) => have.includes(r));
}
