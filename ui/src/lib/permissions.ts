import { create } from "zustand";
import { getErrorMessage } from "@/lib/errors";
import { errorKind } from "@/shell/errors";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";

/**
 * True when a failure is a refusal for lack of rights: the back end's missing right or the
 * server's 403. A missing token offline is no refusal: it is told as the outage it is.
 */
export function isPermissionError(error: unknown): boolean {
  return errorKind(error) === "permission";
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
