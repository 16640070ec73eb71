import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setApiBaseUrl } from "@/lib/errors";
import { useAuthStore } from "@/stores/auth-store";
import { LaporanApprovalControl } from "./laporan-approval-control";

// What the control shows for a checked and an unchecked report, with and without the right.

const APPROVED = { approvedByNama: "Pemilik Usaha", approvedAt: "2025-01-30T09:15:00", catatan: "Cocok" };

function show(status: unknown, permissions: string[]) {
  setApiBaseUrl("http://127.0.0.1:9");
  vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ success: true, data: status }), { status: 200 })));
  useAuthStore.setState({ token: "tok", user: { id: "u1", username: "o", nama: "O", roles: [], permissions, isActive: true } });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <LaporanApprovalControl jenisLaporan="harian" tanggalLaporan="2025-01-30" />
    </QueryClientProvider>,
  );
}

describe("LaporanApprovalControl", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [APPROVED, ["report:approve"], "Sudah Dicek: Pemilik Usaha (30 Januari 2025)", true],
    [APPROVED, [], "Sudah Dicek: Pemilik Usaha (30 Januari 2025)", false],
    [{ ...APPROVED, approvedByNama: "" }, [], "Sudah Dicek: - (30 Januari 2025)", false],
  ])("a checked report %#: the green badge, Batalkan only with the right", async (status, rights, badge, cancel) => {
    show(status, rights);
    expect((await screen.findByTestId("approval-badge")).textContent).toBe(badge);
    expect(screen.getByText("Catatan: Cocok")).toBeTruthy();
    expect(!!screen.queryByText("Batalkan")).toBe(cancel);
  });

  it("an unchecked report: the owner's button, everyone else's muted badge", async () => {
    show(null, ["report:approve"]);
    expect((await screen.findByTestId("approval-open")).textContent).toBe("Sudah Dicek");
    show(null, []);
    expect((await screen.findByText("Belum Dicek Owner")).textContent).toBe("Belum Dicek Owner");
  });
});
