import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PermissionDeniedDialog } from "@/components/permission/permission-denied-dialog";
import { PermissionGuard, RequirePermission } from "@/components/permission/permission-guard";
import { useAuthStore } from "@/stores/auth-store";
import { CallError } from "@/shell/errors";
import { isPermissionError, parsePermissionError, showPermissionDenied, usePermissionDialogStore } from "./permissions";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: toastError, success: vi.fn(), info: vi.fn(), warning: vi.fn() }) }));
vi.mock("@/shell", () => ({ isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {}, dialog: {}, fs: {} }));

const REFUSAL = "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: kas:ambil-modal";

describe("isPermissionError", () => {
  it.each<[unknown, boolean]>([
    [new CallError(REFUSAL, "permission"), true],
    [new CallError("Request failed: 403 Forbidden", "permission"), true],
    // Offline, a direct call without a token is an outage: never "Akses Ditolak".
    [new CallError("Unauthorized", "transport"), false],
    [new Error("Unauthorized"), false],
    [REFUSAL, false],
    [new CallError("Anda tidak memiliki permission", "refused"), false],
    [new CallError("Nota NT-403 tidak ditemukan", "not_found"), false],
    [new CallError("timeout", "transport"), false],
  ])("%o → %s", (error, permission) => {
    expect(isPermissionError(error)).toBe(permission);
  });

  it("reads the key and the endpoint of a refusal", () => {
    expect(parsePermissionError(REFUSAL).requiredPermission).toBe("kas:ambil-modal");
    expect(parsePermissionError("forbidden endpoint=/kas/modal, id 4")).toMatchObject({ action: "/kas/modal" });
    expect(parsePermissionError("Forbidden")).toEqual({ message: "Forbidden" });
  });
});

function signIn(permissions: string[], roles: string[] = []) {
  useAuthStore.setState({
    isAuthenticated: true,
    token: "t",
    user: { id: "1", username: "budi", nama: "Budi", roles, permissions, isActive: true },
  });
}

describe("PermissionGuard", () => {
  afterEach(() => useAuthStore.getState().logout());

  it.each([
    [{ permission: "nota:read", roles: ["owner"] }, true],
    [{ permission: "nota:create", roles: ["owner"] }, false],
    [{ anyPermissions: ["nota:read", "nota:create"] }, true],
    [{ allPermissions: ["nota:read", "nota:create"] }, false],
    [{ anyPermissions: [] }, true],
    [{}, true],
    [{ role: "admin" }, false],
    [{ roles: ["admin", "owner"] }, true],
  ])("%j → %s", (props, shown) => {
    signIn(["nota:read"], ["owner"]);
    render(<PermissionGuard {...props}>isi</PermissionGuard>);
    expect(screen.queryByText("isi") !== null).toBe(shown);
  });

  it("shows the fallback, else the refusal alert, else nothing", () => {
    signIn([]);
    const { rerender } = render(
      <PermissionGuard permission="kas:read" showFallback fallback={<p>cadangan</p>}>
        isi
      </PermissionGuard>,
    );
    expect(screen.getByText("cadangan")).toBeInTheDocument();
    rerender(<PermissionGuard permission="kas:read" showFallback>isi</PermissionGuard>);
    expect(screen.getByRole("alert")).toHaveTextContent("Akses Ditolak");
    rerender(<RequirePermission permission="kas:read">isi</RequirePermission>);
    expect(screen.queryByText("isi")).toBeNull();
  });
});

describe("permission notice", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    usePermissionDialogStore.getState().closeDialog();
  });

  it("toasts, opens the dialog after 500 ms, holds back repeats for 3 s", () => {
    render(<PermissionDeniedDialog navigate={() => {}} />);
    act(() => showPermissionDenied(REFUSAL));
    expect(toastError).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => vi.advanceTimersByTime(500));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent("Akses Ditolak");
    expect(screen.getAllByText("kas:ambil-modal")).toHaveLength(2);
    act(() => {
      vi.advanceTimersByTime(500);
      showPermissionDenied("Forbidden");
    });
    expect(toastError).toHaveBeenCalledTimes(1);
    act(() => {
      vi.advanceTimersByTime(3000);
      showPermissionDenied("403 Forbidden");
      vi.advanceTimersByTime(500);
    });
    expect(toastError).toHaveBeenCalledTimes(2);
    expect(screen.queryByText("kas:ambil-modal")).toBeNull();
  });

  it("keeps focus inside, closes on Escape without navigating, and goes back on request", async () => {
    vi.useRealTimers();
    const navigate = vi.fn();
    const user = userEvent.setup();
    render(<PermissionDeniedDialog navigate={navigate} />);
    act(() => usePermissionDialogStore.getState().openDialog(REFUSAL, "/"));
    const dialog = screen.getByRole("dialog");
    for (let i = 0; i < 4; i++) {
      await user.tab();
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(navigate).not.toHaveBeenCalled();

    act(() => usePermissionDialogStore.getState().openDialog(REFUSAL, "/"));
    await user.click(screen.getByRole("button", { name: /Kembali ke Dashboard/ }));
    expect(navigate).toHaveBeenCalledWith("/");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
