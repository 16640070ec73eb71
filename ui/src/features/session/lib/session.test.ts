import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", async (orig) => ({ ...(await orig<typeof import("@/shell")>()), invoke: vi.fn() }));
vi.mock("@/lib/toast", () => ({ toast: { error: vi.fn(), success: vi.fn() } }));

import { invoke } from "@/shell";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { handleSessionExpired } from "../api/session-expired";
import { endsSession } from "./auth-events";
import { resolveSignedIn, safeRedirect } from "./guard";
import { createInactivityTracker, LAST_ACTIVITY_KEY, remainingMs } from "./inactivity";

const mockedInvoke = vi.mocked(invoke);

describe("ended sessions", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.clearAllMocks();
  });

  const signIn = () => useAuthStore.getState().login("token", { id: "u1", username: "owner" });

  it("three at once give one clear, one toast and one redirect 500 ms later; one after the quiet time another", async () => {
    mockedInvoke.mockResolvedValue(null as never);
    const redirect = vi.fn();
    signIn();
    await Promise.all([handleSessionExpired(redirect), handleSessionExpired(redirect), handleSessionExpired(redirect)]);
    expect(mockedInvoke).toHaveBeenCalledTimes(1);
    expect(toast.error).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(499);
    expect(redirect).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(redirect).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    signIn();
    await handleSessionExpired(redirect);
    expect(toast.error).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    await handleSessionExpired(redirect);
    expect(toast.error).toHaveBeenCalledTimes(2);
  });

  it("with nobody signed in a refusal for want of a session ends nothing: no clear, no toast, no reload", async () => {
    useAuthStore.getState().logout();
    const redirect = vi.fn();
    await handleSessionExpired(redirect);
    await vi.advanceTimersByTimeAsync(3000);
    expect(mockedInvoke).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
    expect(redirect).not.toHaveBeenCalled();
  });

  it.each([
    [{ reason: "REFRESH_TOKEN_EXPIRED" }, true],
    [{ reason: "BOTH_TOKENS_EXPIRED" }, true],
    [{ reason: "TOKEN_EXPIRED_ON_STARTUP" }, false],
    [{ reason: "OFFLINE_MODE" }, false],
    [{}, false],
    [null, false],
  ])("the event %j ends the session: %s", (payload, ends) => {
    expect(endsSession(payload)).toBe(ends);
  });
});

describe("the root guard", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
    useAuthStore.getState().logout();
    vi.clearAllMocks();
  });
  const user = { id: "u1", username: "owner", nama: "Pemilik", permissions: [], roles: [] };

  it("a new page takes the back end's token", async () => {
    useAuthStore.setState({ isAuthenticated: true, user: useAuthStore.getState().user, token: null });
    useAuthStore.getState().login("t1", user);
    useAuthStore.getState().setToken(null);
    mockedInvoke.mockResolvedValue("t1" as never);
    expect(await resolveSignedIn("/")).toBe(true);
    expect(useAuthStore.getState().token).toBe("t1");
  });

  it("a back end without the session drops the UI's session", async () => {
    useAuthStore.getState().login("t1", user);
    mockedInvoke.mockResolvedValue(null as never);
    expect(await resolveSignedIn("/")).toBe(false);
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(mockedInvoke).toHaveBeenCalledTimes(3);
  });

  it("within 5 s of a sign-in a missing token is tolerated", async () => {
    useAuthStore.getState().login("t1", user);
    sessionStorage.setItem("login_timestamp", String(Date.now() - 3000));
    mockedInvoke.mockResolvedValue(null as never);
    expect(await resolveSignedIn("/")).toBe(true);
  });

  it("a back end not answering leaves the decision to the UI's session", async () => {
    useAuthStore.getState().login("t1", user);
    mockedInvoke.mockRejectedValue("database is locked" as never);
    expect(await resolveSignedIn("/")).toBe(true);
  });

  it.each([
    [undefined, "/"],
    ["/nota/buat?supplier=7#x", "/nota/buat?supplier=7#x"],
    ["/?secret=abc", "/"],
    ["https://evil.example/x", "/"],
    ["//evil.example/x", "/"],
    ["/\\evil.example", "/"],
    ["javascript:alert(1)", "/"],
    ["/login?redirect=/x", "/"],
    ["/a\nb", "/"],
    ["nota", "/"],
  ])("the redirect %s goes to %s", (target, to) => {
    expect(safeRedirect(target)).toBe(to);
  });
});

describe("the idle sign-out", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
  });
  afterEach(() => vi.useRealTimers());
  const H = 60 * 60 * 1000;

  it("a key press at 7 h 59 min restarts the full eight hours", async () => {
    const t = createInactivityTracker();
    const out = vi.fn();
    t.start(out);
    await vi.advanceTimersByTimeAsync(8 * H - 60_000);
    window.dispatchEvent(new KeyboardEvent("keydown"));
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    expect(out).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(8 * H);
    expect(out).toHaveBeenCalledTimes(1);
    t.stop();
  });

  it("input in another window keeps this one signed in", async () => {
    const t = createInactivityTracker();
    const out = vi.fn();
    t.start(out);
    await vi.advanceTimersByTimeAsync(7 * H);
    // The other window writes its input time; this window's timer finds it when it fires.
    localStorage.setItem(LAST_ACTIVITY_KEY, String(Date.now()));
    await vi.advanceTimersByTimeAsync(H + 1000);
    expect(out).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(7 * H);
    expect(out).toHaveBeenCalledTimes(1);
    t.stop();
  });

  it("stopping ends it; a time in the future counts as now", async () => {
    const t = createInactivityTracker();
    const out = vi.fn();
    t.start(out);
    t.stop();
    await vi.advanceTimersByTimeAsync(9 * H);
    expect(out).not.toHaveBeenCalled();
    expect(remainingMs(1000, 5000, 10)).toBe(10);
  });
});
