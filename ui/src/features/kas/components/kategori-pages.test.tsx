import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import type { ComponentType } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { invoke } from "@/shell";
import { CallError } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";
import { KategoriAlokasiModalPage } from "./kategori-alokasi-modal-page";
import { KategoriTransaksiPage } from "./kategori-transaksi-page";

function show(Page: ComponentType) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <Page />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  vi.mocked(invoke).mockReset();
  useAuthStore.setState({ user: { id: "u1", username: "a", nama: "A", roles: [], permissions: [] } } as never);
});

describe("the category lists", () => {
  it.each([
    ["Kategori Transaksi", KategoriTransaksiPage],
    ["Kategori Alokasi Modal", KategoriAlokasiModalPage],
  ])("%s: a failed read says why, never an empty list", async (_name, Page) => {
    vi.mocked(invoke).mockRejectedValue(new CallError("Penyimpanan lokal gagal dibaca", "local_store"));
    show(Page as ComponentType);
    const failed = await screen.findByTestId("read-failed");
    expect(failed.textContent).toContain("Penyimpanan lokal gagal dibaca");
    expect(screen.queryByText("Tidak ada data.")).toBeNull();
    expect(screen.queryByText(/dari 0 halaman/)).toBeNull();
  });
});
