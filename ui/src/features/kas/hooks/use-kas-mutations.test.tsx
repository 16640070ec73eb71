import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import type * as React from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({
  toast: Object.assign(vi.fn(), {
    success: vi.fn(),
    error: vi.fn((t: string) => toasts.push(t)),
    info: vi.fn(),
    warning: vi.fn(),
  }),
}));
vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { invoke } from "@/shell";
import { UNKNOWN_OUTCOME } from "@/lib/action-key";
import { createQueryClient } from "@/lib/query-client";
import { CallError } from "@/shell/errors";
import { useKasMutations } from "./use-kas-mutations";

type Keyed = "ambilModalMutation" | "transferKasMutation" | "transferInternalMutation" | "pengeluaranOperasionalMutation" | "tambahRealisasiMutation";

function setup() {
  const client = createQueryClient();
  vi.spyOn(client, "invalidateQueries").mockResolvedValue();
  const wrapper = ({ children }: { children: React.ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(() => useKasMutations(), { wrapper }).result;
}

const keyOf = (i: number) => (vi.mocked(invoke).mock.calls[i]?.[1] as { idempotencyKey?: string }).idempotencyKey;

beforeEach(() => {
  toasts.length = 0;
  vi.mocked(invoke).mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

// Every money write of the cash screens: a lost answer is told in its own words and the same
// values pressed again carry the same key, so the server books the money once.
describe("the cash screens' money writes", () => {
  it.each<[Keyed, string, Record<string, unknown>]>([
    ["ambilModalMutation", "ambil_modal", { tanggal: "2026-12-01", jumlah: 1000, bukti: "/u/m.jpg" }],
    ["transferKasMutation", "transfer_kas", { tanggal: "2026-12-01", dariKategoriAlokasiModalId: "a", keKategoriAlokasiModalId: "b", jumlah: 5 }],
    ["transferInternalMutation", "transfer_internal", { tanggal: "2026-12-01", jumlah: 5, companyBankAccountId: "B1" }],
    ["pengeluaranOperasionalMutation", "pengeluaran_operasional", { tanggal: "2026-12-01", kategori: "ATK", jumlah: 5, bukti: "/u/a.jpg" }],
    ["tambahRealisasiMutation", "tambah_realisasi", { tanggal: "2026-12-01", kategoriAlokasiModalId: "a", uangTerpakai: 5 }],
  ])("%s keeps its key after a lost answer", async (name, command, values) => {
    const result = setup();
    const run = (v: Record<string, unknown>) => (result.current[name].mutateAsync as (v: unknown) => Promise<unknown>)(v).catch(() => {});
    vi.mocked(invoke).mockRejectedValueOnce(new CallError(UNKNOWN_OUTCOME, "unanswered") as never);
    await act(() => run(values));
    expect(toasts).toEqual([UNKNOWN_OUTCOME]);
    vi.mocked(invoke).mockResolvedValueOnce({ data: {} } as never);
    await act(() => run(values));
    vi.mocked(invoke).mockResolvedValueOnce({ data: {} } as never);
    await act(() => run(values));
    expect(vi.mocked(invoke).mock.calls[0]?.[0]).toBe(command);
    expect(keyOf(0)).toMatch(/^aksi-/);
    expect(keyOf(1)).toBe(keyOf(0));
    expect(keyOf(2)).not.toBe(keyOf(1));
  });
});
