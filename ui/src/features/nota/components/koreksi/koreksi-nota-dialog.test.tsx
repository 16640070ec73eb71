import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Nota } from "../../api/types";
import { KoreksiNotaDialog } from "./koreksi-nota-dialog";

const shell = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("@/shell", () => ({
  invoke: shell.invoke,
  invokeIfRegistered: vi.fn(),
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
}));

const item = (id: string) => ({ id, noReflas: `RF-${id}`, tanggalReflas: "2025-03-01", millKode: "PKS-A", netto: "980.5" as unknown as number, jumlah: 2450000 });
const nota = (over: Partial<Nota>): Nota => ({
  id: "n1",
  noNota: "NT-1",
  tanggalNota: "2025-03-05",
  supplierId: "s1",
  status: "siap_bayar",
  items: [item("a"), item("b")],
  totalNilaiReflas: 4900000,
  totalHarusBayar: 900000,
  totalTerbayar: 1000000,
  ...over,
});

function show(n: Nota) {
  shell.invoke.mockResolvedValue([n]);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <KoreksiNotaDialog open onOpenChange={() => {}} nota={n} />
    </QueryClientProvider>,
  );
}

describe("KoreksiNotaDialog", () => {
  it.each(["draft", "validasi_1", "validasi_2", "ditolak"])("a nota in %s only explains why", async (status) => {
    show(nota({ status }));
    expect(await screen.findByText(status)).toBeTruthy();
    expect(screen.getByText(/Status saat ini:/)).toBeTruthy();
    expect(screen.queryByText("Tambah Reflas")).toBeNull();
  });

  it("keeps the last item, and shows what the payments exceed", async () => {
    show(nota({ items: [item("a")] }));
    expect(await screen.findByText("Minimal 1 item harus ada. Hapus item terakhir tidak diperbolehkan.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Minimal 1 item" }) as HTMLButtonElement).disabled).toBe(true);
    const totals = screen.getByTestId("koreksi-totals").textContent ?? "";
    expect(totals.replace(/\s/g, " ")).toMatch(/Selisih \(terbayar vs tagihan\):Rp 100\.000 \(kelebihan bayar\)/);
    expect(screen.getByText("980,5 kg")).toBeTruthy();
  });

  it("shows no difference line when paid and due are equal", async () => {
    show(nota({ totalTerbayar: 900000 }));
    expect(await screen.findByText("Daftar Reflas (2)")).toBeTruthy();
    expect(screen.queryByText(/Selisih/)).toBeNull();
    expect((screen.getAllByRole("button", { name: "Hapus dari nota (koreksi)" })[0] as HTMLButtonElement).disabled).toBe(false);
  });
});
