import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "@/lib/errors";
import { useAuthStore } from "@/stores/auth-store";
import { asetNonKasService } from "./aset-non-kas-service";
import { bukuKasReportService } from "./buku-kas-report-service";

const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  setApiBaseUrl("http://127.0.0.1:9/");
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockResolvedValue(new Response('{"success":true,"data":{"ok":1}}', { status: 200 }));
  useAuthStore.setState({ token: "t0k" });
});
afterEach(() => {
  vi.unstubAllGlobals();
  fetchMock.mockReset();
  useAuthStore.setState({ token: null });
});

describe("bukuKasReportService", () => {
  it.each([
    [() => bukuKasReportService.get("2026-12-01"), "http://127.0.0.1:9/buku-kas/ringkasan?periode=2026-12-01"],
    [() => bukuKasReportService.getLabaRugiRincian(), "http://127.0.0.1:9/buku-kas/laba-rugi/rincian"],
    [() => bukuKasReportService.getAging("2026-11-30"), "http://127.0.0.1:9/buku-kas/aging?as_of=2026-11-30"],
    [() => bukuKasReportService.listPeriodeAvailable(), "http://127.0.0.1:9/buku-kas/periode-available"],
  ])("asks the configured server with the bearer token (%#)", async (call, url) => {
    expect(await call()).toEqual({ ok: 1 });
    expect(fetchMock).toHaveBeenCalledOnce();
    const [sent, init] = fetchMock.mock.calls[0]!;
    expect(sent).toBe(url);
    expect((init?.headers as Record<string, string>).Authorization).toBe("Bearer t0k");
  });

  it("without a token sends nothing", async () => {
    useAuthStore.setState({ token: null });
    await expect(bukuKasReportService.getNeraca("2026-12-01")).rejects.toThrow("Sesi habis, silakan login ulang");
    await expect(asetNonKasService.remove("a1", "k")).rejects.toThrow("Sesi habis, silakan login ulang");
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("asetNonKasService", () => {
  it("edits with PATCH under the action's key and throws the server's refusal", async () => {
    fetchMock.mockResolvedValueOnce(new Response('{"success":false,"error":{"message":"Nominal harus >= 0"}}', { status: 400 }));
    await expect(asetNonKasService.update("a/1", { nominal: -1 }, "aksi-1")).rejects.toThrow("Nominal harus >= 0");
    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toBe("http://127.0.0.1:9/buku-kas/aset-non-kas/a%2F1");
    expect(init?.method).toBe("PATCH");
    expect((init?.headers as Record<string, string>)["Idempotency-Key"]).toBe("aksi-1");
  });

  it("a failed delete throws the body's message, else HTTP and the status", async () => {
    fetchMock.mockResolvedValueOnce(new Response('{"message":"Aset tidak ditemukan"}', { status: 404 }));
    await expect(asetNonKasService.remove("a1", "aksi-2")).rejects.toThrow("Aset tidak ditemukan");
    fetchMock.mockResolvedValueOnce(new Response("<html>", { status: 502 }));
    await expect(asetNonKasService.remove("a1", "aksi-2")).rejects.toThrow("HTTP 502");
  });
});
