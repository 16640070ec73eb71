import { afterEach, describe, expect, it, vi } from "vitest";
import { classifyFailure, createQueryClient, handleFailure, setSessionExpiredHandler, shouldRetryQuery } from "./query-client";
import * as permissions from "./permissions";

describe("failure policy", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["SESSION_EXPIRED", "session-expired"],
    ["Gagal: Refresh token invalid", "session-expired"],
    ["Both tokens expired", "session-expired"],
    ["No refresh token stored", "session-expired"],
    ["OFFLINE_MODE: SESSION_EXPIRED ditunda", "ordinary"],
    ["OFFLINE_MODE: refresh token ditunda (tidak ada koneksi)", "ordinary"],
    ["session_expired", "ordinary"],
    ["Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: kas:ambil-modal", "permission"],
    ["HTTP 403 Forbidden", "permission"],
    ["Nota 403 tidak ditemukan", "ordinary"],
    ["Saldo Rp 1.403.000 tidak cukup", "ordinary"],
    ["Request timeout", "ordinary"],
    ["Command get_kas not found", "ordinary"],
  ])("%s is a %s failure", (text, kind) => {
    expect(classifyFailure(text)).toBe(kind);
    expect(classifyFailure(new Error(text))).toBe(kind);
  });

  it.each([
    [0, "Request timeout", true],
    [1, "Request timeout", false],
    [0, "SESSION_EXPIRED", false],
    [0, "OFFLINE_MODE SESSION_EXPIRED", true],
    [0, "Permission yang dibutuhkan: nota:read", false],
  ])("after %i failures of %s a read retries: %s", (count, text, retry) => {
    expect(shouldRetryQuery(count as number, text)).toBe(retry);
  });

  it("never sends a write twice on its own", () => {
    expect(createQueryClient().getDefaultOptions().mutations?.retry).toBe(false);
  });

  it("an ended session calls the session handler, a refusal the notice, a silent refusal nothing", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const expired = vi.fn();
    setSessionExpiredHandler(expired);
    const denied = vi.spyOn(permissions, "showPermissionDenied").mockImplementation(() => {});
    handleFailure("QUERY-CACHE", "SESSION_EXPIRED");
    expect(expired).toHaveBeenCalledTimes(1);
    handleFailure("MUTATION-CACHE", "Permission yang dibutuhkan: kas:ambil-modal");
    expect(denied).toHaveBeenCalledTimes(1);
    handleFailure("MUTATION-CACHE", "Permission yang dibutuhkan: user:manage");
    handleFailure("QUERY-CACHE", "Gangguan jaringan");
    expect(denied).toHaveBeenCalledTimes(1);
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it("a query failing with an ended session runs once; an ordinary failure twice, 1 s apart", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    setSessionExpiredHandler(() => {});
    const client = createQueryClient();
    const expired = vi.fn().mockRejectedValue("SESSION_EXPIRED");
    const flaky = vi.fn().mockRejectedValue("Request timeout");
    const a = client.fetchQuery({ queryKey: ["a"], queryFn: expired }).catch(() => {});
    const b = client.fetchQuery({ queryKey: ["b"], queryFn: flaky }).catch(() => {});
    await vi.advanceTimersByTimeAsync(999);
    expect(flaky).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2);
    await Promise.all([a, b]);
    expect(expired).toHaveBeenCalledTimes(1);
    expect(flaky).toHaveBeenCalledTimes(2);
    vi.useRealTimers();
  });
});
