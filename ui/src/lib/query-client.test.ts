import { afterEach, describe, expect, it, vi } from "vitest";
import { classifyFailure, createQueryClient, handleFailure, setSessionExpiredHandler, shouldRetryQuery } from "./query-client";
import { UNKNOWN_OUTCOME } from "./action-key";
import * as permissions from "./permissions";
import { CallError, type ErrorKind } from "@/shell/errors";

describe("failure policy", () => {
  afterEach(() => vi.restoreAllMocks());

  // By kind only: the words of a failure steer nothing.
  it.each<[string, ErrorKind, string]>([
    ["SESSION_EXPIRED", "session_expired", "session-expired"],
    ["Both tokens expired - please login again", "session_expired", "session-expired"],
    ["OFFLINE_MODE: refresh token ditunda (tidak ada koneksi)", "transport", "ordinary"],
    ["SESSION_EXPIRED", "transport", "ordinary"],
    ["Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: kas:ambil-modal", "permission", "permission"],
    ["HTTP 403 Forbidden", "permission", "permission"],
    // Offline, a direct call without a token is an outage, never a refusal of rights.
    ["Unauthorized", "transport", "ordinary"],
    ["permission forbidden 403", "refused", "ordinary"],
    ["Request timeout", "transport", "ordinary"],
    ["Command get_kas not found", "not_found", "ordinary"],
    [UNKNOWN_OUTCOME, "unanswered", "ordinary"],
  ])("%s (%s) is a %s failure", (text, kind, policy) => {
    expect(classifyFailure(new CallError(text, kind))).toBe(policy);
  });

  it.each(["SESSION_EXPIRED", "Unauthorized", "Permission yang dibutuhkan: nota:read"])(
    "a bare text %s is an ordinary failure",
    (text) => {
      expect(classifyFailure(text)).toBe("ordinary");
      expect(classifyFailure(new Error(text))).toBe("ordinary");
    },
  );

  it.each<[number, ErrorKind, boolean]>([
    [0, "transport", true],
    [1, "transport", false],
    [0, "session_expired", false],
    [0, "permission", false],
    [0, "unanswered", true],
  ])("after %i failures of kind %s a read retries: %s", (count, kind, retry) => {
    expect(shouldRetryQuery(count, new CallError("x", kind))).toBe(retry);
  });

  it("never sends a write twice on its own", () => {
    expect(createQueryClient().getDefaultOptions().mutations?.retry).toBe(false);
  });

  it("an ended session calls the session handler, a refusal the notice, a screen's own refusal nothing", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const expired = vi.fn();
    setSessionExpiredHandler(expired);
    const denied = vi.spyOn(permissions, "showPermissionDenied").mockImplementation(() => {});
    handleFailure("QUERY-CACHE", new CallError("SESSION_EXPIRED", "session_expired"));
    expect(expired).toHaveBeenCalledTimes(1);
    handleFailure("MUTATION-CACHE", new CallError("Permission yang dibutuhkan: kas:ambil-modal", "permission"));
    expect(denied).toHaveBeenCalledTimes(1);
    handleFailure("MUTATION-CACHE", new CallError("Permission yang dibutuhkan: user:manage", "permission"), { permissionHandled: true });
    handleFailure("QUERY-CACHE", new CallError("Gangguan jaringan", "transport"));
    handleFailure("QUERY-CACHE", "Unauthorized");
    expect(denied).toHaveBeenCalledTimes(1);
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it("the caches hand the query's and the mutation's meta to the policy", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const denied = vi.spyOn(permissions, "showPermissionDenied").mockImplementation(() => {});
    const client = createQueryClient();
    const refusal = new CallError("Permission yang dibutuhkan: user:manage", "permission");
    await client.fetchQuery({ queryKey: ["quiet"], queryFn: () => Promise.reject(refusal), meta: { permissionHandled: true } }).catch(() => {});
    expect(denied).not.toHaveBeenCalled();
    await client.fetchQuery({ queryKey: ["loud"], queryFn: () => Promise.reject(refusal) }).catch(() => {});
    expect(denied).toHaveBeenCalledTimes(1);
  });

  it("a query failing with an ended session runs once; an ordinary failure twice, 1 s apart", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    setSessionExpiredHandler(() => {});
    const client = createQueryClient();
    const expired = vi.fn().mockRejectedValue(new CallError("SESSION_EXPIRED", "session_expired"));
    const flaky = vi.fn().mockRejectedValue(new CallError("Request timeout", "transport"));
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
