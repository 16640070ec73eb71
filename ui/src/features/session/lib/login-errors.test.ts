import { describe, expect, it } from "vitest";
import { CallError, type ErrorKind } from "@/shell/errors";
import { AUTH_ERROR_TEXT, loginFailureToast, mapLoginError, NETWORK_ERROR_TEXT } from "./login-errors";

// The sign-in decides by the failure's kind: the words of the back end, the server or the HTTP
// library may say anything.
describe("sign-in failure texts", () => {
  it.each<[string, ErrorKind, string]>([
    ["NETWORK_ERROR: Connection failed", "transport", NETWORK_ERROR_TEXT],
    ["Request timeout", "transport", NETWORK_ERROR_TEXT],
    ["Login failed: 401 Unauthorized - {}", "refused", AUTH_ERROR_TEXT],
    ["Password salah", "refused", AUTH_ERROR_TEXT],
    // A server fault is no verdict on the password, whatever its words.
    ["Login failed: 500 Internal Server Error - password store down", "http_status", "Login failed: 500 Internal Server Error - password store down"],
    ["Username is required", "invalid_argument", "Username is required"],
    [
      "Mode offline: hanya akun terakhir (owner) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.",
      "invalid_argument",
      "Mode offline: hanya akun terakhir (owner) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.",
    ],
    // Words that once steered the mapping steer nothing now.
    ["timeout while checking password", "local_store", "timeout while checking password"],
  ])("%s (%s) → %s", (text, kind, mapped) => {
    const e = mapLoginError(new CallError(text, kind));
    expect(e.message).toBe(mapped);
    expect(e.kind).toBe(kind);
  });

  it.each<[ErrorKind, string, number]>([
    ["transport", "Server tidak dapat dijangkau", 5000],
    ["refused", "Username atau password salah", 4000],
    ["http_status", "Login gagal", 4000],
    ["internal", "Login gagal", 4000],
  ])("the toast for a %s failure is %s", (kind, title, duration) => {
    const t = loginFailureToast(mapLoginError(new CallError("Akun tidak aktif", kind)));
    expect(t.title).toBe(title);
    expect(t.duration).toBe(duration);
  });

  it("shows the offline check's wrong password in its own words", () => {
    const t = loginFailureToast(mapLoginError(new CallError("Password salah", "invalid_argument")));
    expect(t).toEqual({ title: "Login gagal", description: "Password salah", duration: 4000 });
  });

  it("cuts a long failure to 100 characters and an ellipsis", () => {
    const t = loginFailureToast("x".repeat(150));
    expect(t.description).toBe(`${"x".repeat(100)}...`);
    expect(loginFailureToast({ error: { message: "dari server" } }).description).toBe("dari server");
  });
});
