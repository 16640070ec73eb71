import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { invoke } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";
import { UtangPiutangPage } from "./utang-piutang-page";

const OFFLINE = "Utang piutang membutuhkan koneksi ke server. Coba lagi saat online.";

function show() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <UtangPiutangPage />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  vi.mocked(invoke).mockReset();
  useAuthStore.setState({ user: { id: "u1", username: "a", nama: "A", roles: [], permissions: ["buku-kas:utang-piutang-read"], isActive: true } });
});

describe("the ledger of debts and receivables", () => {
  it("a failed read says why, with no empty list and no Rp 0 beside it; it can be read again", async () => {
    vi.mocked(invoke).mockRejectedValue(OFFLINE as never);
    show();
    expect(await screen.findByText(OFFLINE)).toBeTruthy();
    expect(screen.queryByText("Tidak ada data sesuai filter.")).toBeNull();
    expect(screen.getByTestId("outstanding").textContent?.replace(/\s+/g, " ")).not.toContain("Rp 0");
    expect(screen.getByTestId("outstanding").textContent?.replace(/\s+/g, " ")).toContain("—");

    vi.mocked(invoke).mockResolvedValue({ data: [] } as never);
    fireEvent.click(screen.getByRole("button", { name: "Coba lagi" }));
    await waitFor(() => expect(screen.getByText("Tidak ada data sesuai filter.")).toBeTruthy());
    expect(screen.getByTestId("outstanding").textContent?.replace(/\s+/g, " ")).toContain("Rp 0");
  });
});
