import { afterEach, describe, expect, it } from "vitest";
import { apiUrl, errorText, getApiBaseUrl, getErrorMessage, responseErrorText, setApiBaseUrl } from "./errors";

describe("apiUrl", () => {
  const original = getApiBaseUrl();
  afterEach(() => setApiBaseUrl(original));

  it.each(["https://api.contoh.co.id", "https://api.contoh.co.id/"])("base %s", (base) => {
    setApiBaseUrl(base);
    expect(apiUrl("/photos/1")).toBe("https://api.contoh.co.id/photos/1");
    expect(apiUrl("photos/1")).toBe("https://api.contoh.co.id/photos/1");
    expect(apiUrl("/reports?from=2025-01-01&to=2025-01-31")).toBe(
      "https://api.contoh.co.id/reports?from=2025-01-01&to=2025-01-31",
    );
  });
});

describe("errorText", () => {
  it.each([
    [undefined, "D"],
    [null, "D"],
    [{ error: { message: "  Nota tidak ditemukan " } }, "Nota tidak ditemukan"],
    [{ error: { message: "A" }, message: "B" }, "A"],
    [{ message: "B" }, "B"],
    [{ message: "   " }, "D"],
    [{ message: 42 }, "D"],
    [{ error: "text only", message: "B" }, "B"],
    [{}, "D"],
  ])("%j", (body, text) => {
    expect(errorText(body, "D")).toBe(text);
  });
  it("has its own default", () => {
    expect(errorText(null)).toBe("Terjadi kesalahan. Silakan coba lagi.");
  });
});

describe("responseErrorText", () => {
  const respond = (body: string) => new Response(body, { status: 500 });
  it("reads the JSON body's message", async () => {
    expect(await responseErrorText(respond('{"success":false,"error":{"message":" Ditolak "}}'), "D")).toBe("Ditolak");
  });
  it("gives the first 200 characters of a page that is not JSON", async () => {
    const page = `<html><body>${"x".repeat(400)}</body></html>`;
    expect(await responseErrorText(respond(page), "D")).toBe(page.slice(0, 200));
  });
  it.each(["", "{}", "null"])("gives the default for %j", async (body) => {
    expect(await responseErrorText(respond(body), "Gagal memuat gambar: 500")).toBe("Gagal memuat gambar: 500");
  });
  it("has its own default", async () => {
    expect(await responseErrorText(respond(""))).toBe("Request gagal.");
  });
});

describe("getErrorMessage", () => {
  it.each([
    [undefined, "D"],
    [null, "D"],
    ["  Gagal menyimpan  ", "Gagal menyimpan"],
    ["", "D"],
    [new Error(" Koneksi terputus "), "Koneksi terputus"],
    [{ message: "Dari server" }, "Dari server"],
    [{ error: { message: " Bersarang " } }, "Bersarang"],
    [{ toString: () => "Error:   Kalimat saja" }, "Kalimat saja"],
    [{ toString: () => "   " }, "D"],
    [404, "404"],
  ])("%j", (value, text) => {
    expect(getErrorMessage(value, "D")).toBe(text);
  });
});
