import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { invoke } from "@/shell";
import { KreditListPage } from "./kredit-list-page";

const kredits = [
  { id: "k1", supplierId: "s1", supplier: { nama: "Budi Santoso" }, tanggalKredit: "2026-12-01", jenisKredit: "Pupuk", nilaiAwal: 1_500_000, totalTerpotong: 500_000, sisa: 1_000_000, status: "aktif" },
  { id: "k2", supplierId: "s2", supplier: null, tanggalKredit: "2026-11-30", jenisKredit: "BBM", nilaiAwal: 200_000, totalTerpotong: 200_000, sisa: 0, status: "lunas", keterangan: "lewat nota" },
  { id: "k3", supplierId: "s3", tanggalKredit: "2026-11-29", jenisKredit: "Pinjaman", nilaiAwal: 50_000, totalTerpotong: 0, sisa: 50_000, status: "ditahan" },
];

function show() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <KreditListPage />
    </QueryClientProvider>,
  );
}

const rupiah = (t: string | null) => (t ?? "").replace(/\s/g, " ");

beforeEach(() => {
  vi.mocked(invoke).mockReset();
  vi.mocked(invoke).mockImplementation((async (cmd: string) => (cmd === "get_kredits" ? kredits : [{ id: "s1", nama: "Budi Santoso" }])) as never);
});

describe("the credit list", () => {
  it("shows each credit's remainder as the server keeps it, with its status", async () => {
    show();
    await screen.findByText("Pupuk");
    const rows = screen.getAllByRole("row");
    const cells = rows.slice(1).map((r) => within(r).getAllByRole("cell").map((c) => rupiah(c.textContent)));
    expect(cells).toEqual([
      ["Budi Santoso", "01 Des 2026", "Pupuk", "Rp 1.500.000", "Rp 500.000", "Rp 1.000.000", "Aktif", "-"],
      ["-", "30 Nov 2026", "BBM", "Rp 200.000", "Rp 200.000", "Rp 0", "Lunas", "lewat nota"],
      ["-", "29 Nov 2026", "Pinjaman", "Rp 50.000", "Rp 0", "Rp 50.000", "ditahan", "-"],
    ]);
    expect(within(rows[1]!).getAllByRole("cell")[5]!.firstElementChild?.className).toMatch(/text-red-600/);
    expect(screen.getByTestId("list-footer").textContent).toContain("Menampilkan 1 dari 1 halaman (Total: 3 data)");
  });

  it("pressing Aktif twice leaves the list unfiltered by status", async () => {
    show();
    await screen.findByText("Pupuk");
    fireEvent.click(screen.getByRole("button", { name: "Aktif" }));
    fireEvent.click(screen.getByRole("button", { name: "Aktif" }));
    const filtersSent = () => vi.mocked(invoke).mock.calls.filter((c) => c[0] === "get_kredits").map((c) => (c[1] as { filters: unknown }).filters);
    await waitFor(() => expect(filtersSent()).toContainEqual({ status: "aktif", page: 1, limit: 10 }));
    expect(filtersSent().at(-1)).toEqual({ page: 1, limit: 10 });
  });
});
