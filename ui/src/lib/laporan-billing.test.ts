import { afterEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "@/stores/auth-store";
import { getTagihanMill, getTagihanMillRincian } from "./laporan-billing";

describe("the billing reads", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("send the company first, every value encoded, and only the manual flag when set", async () => {
    useAuthStore.setState({ token: "t" });
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ data: { sisa: 1 } }), { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    await getTagihanMill({ ptId: "PT A&B", millId: null, tanggalFrom: "2025-01-01", ppnPercent: 11, pphPercent: 0.25, pembayaranManualOnly: true });
    await getTagihanMill({ ptId: "p", pembayaranManualOnly: false });
    const urls = fetchMock.mock.calls.map((c) => String((c as unknown[])[0]));
    expect(urls[0]).toMatch(/\/berita-acara\/tagihan-mill\?ptId=PT%20A%26B&tanggalFrom=2025-01-01&ppnPercent=11&pphPercent=0.25&pembayaranManualOnly=true$/);
    expect(urls[1]).toMatch(/\/berita-acara\/tagihan-mill\?ptId=p$/);
  });

  it("fail with the server's text, or their own words without data or a token", async () => {
    useAuthStore.setState({ token: "t" });
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ error: { message: "PT tidak ditemukan" } }), { status: 404 })));
    await expect(getTagihanMillRincian({ ptId: "x" })).rejects.toThrow("PT tidak ditemukan");
    vi.stubGlobal("fetch", vi.fn(async () => new Response("{}", { status: 200 })));
    await expect(getTagihanMillRincian({ ptId: "x" })).rejects.toThrow("Invalid response from tagihan-mill-rincian API");
    useAuthStore.setState({ token: null });
    await expect(getTagihanMill({ ptId: "x" })).rejects.toThrow("Sesi habis, silakan login ulang");
  });
});
