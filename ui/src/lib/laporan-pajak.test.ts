import { afterEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "@/lib/errors";
import { errorKind } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";
import { getLaporanPajakOperasional, pajakOperasionalQuery } from "./laporan-pajak";

afterEach(() => {
  vi.unstubAllGlobals();
  useAuthStore.setState({ token: null });
});

describe("the operational tax report's server step", () => {
  it("asks for the month's number and keeps each value one query value", () => {
    expect(pajakOperasionalQuery("2025", "2025-05")).toBe("tahun=2025&bulan=5");
    expect(pajakOperasionalQuery("2025")).toBe("tahun=2025");
    expect(pajakOperasionalQuery("2025&x=1 2", "2025-")).toBe("tahun=2025%26x%3D1+2");
  });

  it("takes the server's report while it answers one, else the local computation with the given keys only", async () => {
    setApiBaseUrl("https://api.contoh.co.id");
    const local = vi.fn().mockResolvedValue({ rekapPerKategori: [] });
    // Signed in offline: the local figures, marked as lacking the server's.
    const offline = await getLaporanPajakOperasional({ tahun: "2025" }, local);
    expect(local).toHaveBeenCalledWith({ tahun: "2025" });
    expect(errorKind(offline.serverError)).toBe("transport");

    useAuthStore.setState({ token: "t-1" });
    const fetchMock = vi.fn().mockResolvedValue(new Response(JSON.stringify({ success: true, data: { totalPengeluaranOperasional: 5 } })));
    vi.stubGlobal("fetch", fetchMock);
    expect(await getLaporanPajakOperasional({ tahun: "2025", bulan: "2025-05" }, local)).toEqual({ totalPengeluaranOperasional: 5 });
    expect(fetchMock.mock.calls[0]?.[0]).toBe("https://api.contoh.co.id/reports/pajak-operasional?tahun=2025&bulan=5");

    fetchMock.mockResolvedValue(new Response(JSON.stringify({ success: true, data: null })));
    const empty = await getLaporanPajakOperasional({ tahun: "2025", bulan: "2025-05" }, local);
    expect(local).toHaveBeenLastCalledWith({ bulan: "2025-05", tahun: "2025" });
    expect(errorKind(empty.serverError)).toBe("http_status");

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fetchMock.mockRejectedValue(new Error("Failed to fetch"));
    const failed = await getLaporanPajakOperasional({ tahun: "2025" }, local);
    expect(failed.serverError).toBeDefined();
    // No year: there is no server report to miss.
    const noYear = await getLaporanPajakOperasional({ tahun: "" }, local);
    expect(local).toHaveBeenLastCalledWith(undefined);
    expect(noYear.serverError).toBeUndefined();
    warn.mockRestore();
  });
});
