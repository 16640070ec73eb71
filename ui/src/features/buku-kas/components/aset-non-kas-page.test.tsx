import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));
vi.mock("@/lib/rest", async (original) => ({ ...(await original<typeof import("@/lib/rest")>()), restRead: vi.fn() }));

import { restRead } from "@/lib/rest";
import { CallError } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";
import { AsetNonKasPage } from "./aset-non-kas-page";

function show() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <AsetNonKasPage />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  vi.mocked(restRead).mockReset();
  useAuthStore.setState({ user: { id: "u1", username: "a", nama: "A", roles: [], permissions: [] } } as never);
});

describe("the assets other than cash", () => {
  it("offline, the list says it needs the server: no empty state and no Rp 0 total; read again, an empty answer is empty", async () => {
    vi.mocked(restRead).mockRejectedValue(new CallError("Koneksi ke server gagal", "transport"));
    show();
    const failed = await screen.findByTestId("read-failed");
    expect(failed.textContent).toContain("Koneksi ke server gagal");
    expect(failed.textContent).toContain("Data ini dibaca dari server");
    expect(screen.queryByText("Belum ada aset non-kas")).toBeNull();
    const total = screen.getByTestId("aset-total");
    expect(total.textContent).not.toContain("Rp");
    expect(screen.getByTestId("unread-figure").getAttribute("title")).toContain("Koneksi ke server gagal");

    vi.mocked(restRead).mockResolvedValue({ data: [] });
    fireEvent.click(screen.getByRole("button", { name: "Coba lagi" }));
    await waitFor(() => expect(screen.getByText("Belum ada aset non-kas")).toBeTruthy());
    expect(screen.getByTestId("aset-total").textContent).toMatch(/Rp\s*0/);
  });
});
