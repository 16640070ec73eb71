import { describe, expect, it } from "vitest";
import { AUTH_ERROR_TEXT, loginFailureToast, mapLoginError, NETWORK_ERROR_TEXT } from "./login-errors";

describe("sign-in failure texts", () => {
  it.each([
    ["NETWORK_ERROR: Connection failed", NETWORK_ERROR_TEXT],
    ["network_error: dns", NETWORK_ERROR_TEXT],
    ["Server tidak dapat dijangkau", NETWORK_ERROR_TEXT],
    ["Connection refused", NETWORK_ERROR_TEXT],
    ["Request TIMEOUT", NETWORK_ERROR_TEXT],
    ["Username atau password salah", AUTH_ERROR_TEXT],
    ["Password salah", AUTH_ERROR_TEXT],
    ["Gagal verifikasi password offline: rusak", AUTH_ERROR_TEXT],
    ["Invalid response: missing user", AUTH_ERROR_TEXT],
    ["Login failed: 401 Unauthorized - {}", AUTH_ERROR_TEXT],
    ["UNAUTHORIZED", AUTH_ERROR_TEXT],
    // Network words win over credential words.
    ["timeout while checking password", NETWORK_ERROR_TEXT],
    ["Akun tidak aktif", "Akun tidak aktif"],
    [
      "Mode offline: hanya akun terakhir (owner) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.",
      "Mode offline: hanya akun terakhir (owner) yang bisa login di perangkat ini. Akun lain butuh koneksi ke server.",
    ],
  ])("%s → %s", (text, mapped) => {
    expect(mapLoginError(text)).toBe(mapped);
  });

  it.each([
    [NETWORK_ERROR_TEXT, "Server tidak dapat dijangkau", 5000],
    [AUTH_ERROR_TEXT, "Username atau password salah", 4000],
    ["Akun tidak aktif", "Login gagal", 4000],
  ])("the toast for %s is %s", (text, title, duration) => {
    const t = loginFailureToast(text);
    expect(t.title).toBe(title);
    expect(t.duration).toBe(duration);
  });

  it("cuts a long failure to 100 characters and an ellipsis", () => {
    const t = loginFailureToast("x".repeat(150));
    expect(t.description).toBe(`${"x".repeat(100)}...`);
    expect(loginFailureToast({ error: { message: "dari server" } }).description).toBe("dari server");
  });
});
