import { afterEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "@/lib/errors";
import { useAuthStore } from "@/stores/auth-store";
import { reportApprovalService } from "./report-approval-service";

// The check mark's calls as the server receives them.

function answer(status: number, body: unknown) {
  const fetchMock = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(async () => new Response(JSON.stringify(body), { status }));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

describe("reportApprovalService", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    useAuthStore.setState({ token: null });
  });
  const signedIn = () => {
    setApiBaseUrl("http://127.0.0.1:9/");
    useAuthStore.setState({ token: "tok" });
  };

  it("asks for the day's status with the token, and reads none as null", async () => {
    signedIn();
    const f = answer(200, { success: true, data: null });
    expect(await reportApprovalService.getStatus({ jenisLaporan: "harian", tanggalLaporan: "2025-01-30" })).toBeNull();
    expect(f.mock.calls[0]![0]).toBe("http://127.0.0.1:9/reports/approval-status?jenisLaporan=harian&tanggalLaporan=2025-01-30");
    expect((f.mock.calls[0]![1]?.headers as Record<string, string>).Authorization).toBe("Bearer tok");
  });

  it("sends the note and the action's key; a refusal carries the server's words", async () => {
    signedIn();
    const f = answer(409, { success: false, error: { message: "Laporan sudah ditandai dicek" } });
    await expect(
      reportApprovalService.approve({ jenisLaporan: "produksi", tanggalLaporan: "2025-02-01", referensiId: "m-1", catatan: "ok" }, "aksi-1"),
    ).rejects.toThrow("Laporan sudah ditandai dicek");
    const init = f.mock.calls[0]![1]!;
    expect(JSON.parse(init.body as string)).toEqual({ jenisLaporan: "produksi", tanggalLaporan: "2025-02-01", referensiId: "m-1", catatan: "ok" });
    expect((init.headers as Record<string, string>)["Idempotency-Key"]).toBe("aksi-1");
    answer(500, "");
    await expect(reportApprovalService.unapprove({ jenisLaporan: "harian", tanggalLaporan: "2025-01-30" }, "aksi-2")).rejects.toThrow("HTTP 500");
  });

  it("sends nothing without a session", async () => {
    const f = answer(200, {});
    await expect(reportApprovalService.getStatus({ jenisLaporan: "harian", tanggalLaporan: "2025-01-30" })).rejects.toThrow("Sesi habis, silakan login ulang");
    expect(f).not.toHaveBeenCalled();
  });
});
