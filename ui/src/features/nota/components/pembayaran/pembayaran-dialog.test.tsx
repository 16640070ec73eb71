import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { NetworkStatusProvider } from "@/lib/network-status";
import { useAuthStore, normalizeUser } from "@/stores/auth-store";
import type { Nota } from "../../api/types";

const shell = vi.hoisted(() => ({ invoke: vi.fn() }));
vi.mock("@/shell", () => ({
  invoke: shell.invoke,
  listen: async () => () => {},
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
  clipboard: {},
  fs: {},
}));
const toast = vi.hoisted(() => ({ error: vi.fn(), success: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), toast) }));

import { PembayaranDialog } from "./pembayaran-dialog";

const base: Nota = {
  id: "N1",
  noNota: "NT-1",
  tanggalNota: "2026-12-01",
  supplierId: "S1",
  status: "sebagian",
  totalNilaiReflas: 1_000_000,
  totalHarusBayar: 1_000_000,
  totalTerbayar: 0,
  sisaBelumBayar: 1_000_000,
};
const waiting = { id: "P1", urutan: 1, jumlahBayar: 400_000, metodeBayar: "cash", needsVerification: true, verifiedAt: null };
const bytes = (last: number) => [137, 80, 78, 71, last];
const png = (name: string, last: number) => new File([new Uint8Array(bytes(last))], name, { type: "image/png" });
const dataUrl = (last: number) => `data:image/png;base64,${btoa(String.fromCharCode(...bytes(last)))}`;

function serve(nota: Nota, books: { canTransact?: boolean; sisa?: number } = {}) {
  shell.invoke.mockImplementation(async (cmd: string, args?: { key?: string }) => {
    if (cmd === "get_notas") return [nota];
    if (cmd === "get_tutup_buku_blocking") return { canTransact: books.canTransact ?? true };
    if (cmd === "get_settings") return args?.key === "modal.default_kategori_nota" ? { key: args.key, value: "KAS1" } : null;
    if (cmd === "get_kas") return [{ id: "KAS1", nama: "KAS VARLO", sisa: books.sisa ?? 5_000_000 }];
    if (cmd === "get_suppliers") return [{ id: "S1", nama: "Budi", bankAccounts: [] }];
    if (cmd === "get_bank_accounts") return [];
    if (cmd === "verify_pembayaran") return { newStatus: "sebagian" };
    throw `unexpected ${cmd}`;
  });
}

function show(nota: Nota, { isOnline = true }: { isOnline?: boolean } = {}) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const onOpenChange = vi.fn();
  const onSuccess = vi.fn();
  const reads = { network: async () => ({ isOnline }), sync: async () => ({ websocketConnected: false }) };
  render(
    <NetworkStatusProvider reads={reads}>
      <QueryClientProvider client={client}>
        <PembayaranDialog nota={nota} open standalone onOpenChange={onOpenChange} onSuccess={onSuccess} />
      </QueryClientProvider>
    </NetworkStatusProvider>,
  );
  return { onOpenChange, onSuccess };
}

const verifyArgs = () => shell.invoke.mock.calls.filter(([c]) => c === "verify_pembayaran").map(([, a]) => a);

beforeEach(() => {
  shell.invoke.mockReset();
  for (const f of Object.values(toast)) f.mockReset();
  useAuthStore.setState({ user: normalizeUser({ id: "U1", permissions: ["nota:pay"] }), isAuthenticated: true });
});

describe("PembayaranDialog", () => {
  it("with exactly one waiting payment asks only for its proof, and sends the first of two proofs", async () => {
    const nota = { ...base, pembayaran: [waiting] };
    serve(nota);
    const { onSuccess, onOpenChange } = show(nota);
    await screen.findByText(/\(dari Buat Nota\) menunggu verifikasi/);
    expect(screen.queryByText("Data Verifikasi")).toBeNull();
    const input = screen.getByTestId("proof-input");
    await userEvent.upload(input, png("satu.png", 1));
    await userEvent.upload(screen.getByTestId("proof-input"), png("dua.png", 2));
    await waitFor(() => expect(screen.getAllByRole("img")).toHaveLength(2));
    expect(screen.queryByTestId("proof-input")).toBeNull();
    await userEvent.click(screen.getByTestId("payment-submit"));
    await waitFor(() => expect(onSuccess).toHaveBeenCalledWith({ newStatus: "sebagian" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    const [args] = verifyArgs() as [Record<string, unknown>];
    expect(args).toMatchObject({ notaId: "N1", pembayaranId: "P1", jumlahBayar: null, metodeBayar: null, tanggalBayar: null, potongan: null });
    expect(args.buktiFotoBase64).toBe(dataUrl(1));
    expect(verifyArgs()).toHaveLength(1);
  });

  it.each([
    ["two waiting payments record a new payment", [waiting, { ...waiting, id: "P2" }], true],
    ["no waiting payment records a new payment", [], true],
  ])("%s", async (_, pembayaran, form) => {
    const nota = { ...base, pembayaran };
    serve(nota);
    show(nota);
    await screen.findByText(/Upload bukti foto \+ nominal untuk nota NT-1/);
    expect(!!screen.queryByText("Data Verifikasi")).toBe(form);
  });

  it.each<[string, Nota, { isOnline?: boolean }, string]>([
    ["offline", base, { isOnline: false }, "payment-offline"],
    ["a draft", { ...base, status: "draft" }, {}, "payment-not-payable"],
    ["nothing left to pay", { ...base, sisaBelumBayar: 0 }, {}, "payment-nothing-to-pay"],
  ])("%s cannot be submitted and says why", async (_, nota, props, notice) => {
    serve(nota);
    show(nota, props);
    await screen.findByTestId(notice);
    expect(screen.getByTestId("payment-submit")).toBeDisabled();
  });

  it("locks the amount to what the deductions leave, and frees it when they are gone", async () => {
    serve(base);
    show(base);
    const amount = (await screen.findByLabelText(/Jumlah Bayar/)) as HTMLInputElement;
    expect(amount.value).toBe("1.000.000");
    await userEvent.click(screen.getByRole("button", { name: /Tambah Potongan/ }));
    await userEvent.type(screen.getByPlaceholderText("Contoh: Potongan notaris"), "Notaris");
    await userEvent.type(screen.getAllByRole("textbox").find((el) => el.getAttribute("inputmode") === "numeric" && el !== amount && !el.id.startsWith("tanggalBayar"))!, "50000");
    expect(amount.value).toBe("950.000");
    expect(amount.readOnly).toBe(true);
    await userEvent.click(screen.getByTitle("Hapus potongan"));
    expect(amount.value).toBe("1.000.000");
    expect(amount.readOnly).toBe(false);
  });

  it("a day the books keep closed blocks the payment and its cancel button", async () => {
    serve(base, { canTransact: false });
    show(base);
    await screen.findByTestId("payment-day-closed");
    expect(screen.getByText("Tutup Buku Belum Dilakukan")).toBeTruthy();
    expect(screen.getByTestId("payment-submit")).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Batal" })).toHaveProperty("disabled", true);
    const asked = shell.invoke.mock.calls.find(([c]) => c === "get_tutup_buku_blocking")?.[1] as { tanggal: string };
    const now = new Date();
    const today = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
    expect(asked.tanggal).toBe(today);
  });

  it("shows the nota category's cash and warns when it cannot cover a cash payment", async () => {
    serve(base, { sisa: 400_000 });
    show(base);
    await screen.findByText("Data Verifikasi");
    await userEvent.click(screen.getByText("Pilih metode bayar"));
    await userEvent.click(await screen.findByRole("option", { name: "Cash" }));
    await screen.findByTestId("cash-short");
    expect(screen.getByText("⚠️ Saldo kas tidak cukup untuk pembayaran ini.")).toBeTruthy();
    expect(screen.getByTestId("payment-cash").textContent).toContain("400.000");
    expect(screen.queryByTestId("payment-day-closed")).toBeNull();
  });
});
