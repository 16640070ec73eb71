import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import type * as React from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() }) }));
vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {} }));

import { invoke } from "@/shell";
import { CallError } from "@/shell/errors";
import { UNKNOWN_OUTCOME } from "@/lib/action-key";
import { createQueryClient } from "@/lib/query-client";
import { useKasMutations } from "./use-kas-mutations";

// The cash book's money writes as the screens send them: a press after a lost answer carries the
// same key, a press after a success a new one.

function setup() {
  const client = createQueryClient();
  const wrapper = ({ children }: { children: React.ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(() => useKasMutations(), { wrapper }).result;
}

const keyOf = (i: number) => (vi.mocked(invoke).mock.calls[i]?.[1] as { idempotencyKey?: string } | undefined)?.idempotencyKey;

beforeEach(() => vi.mocked(invoke).mockReset());

describe("useKasMutations", () => {
  it.each([
    ["ambilModalMutation", "ambil_modal", { tanggal: "2026-12-17", jumlah: 5, bankAccountId: "b1", keterangan: "", bukti: "/u/x.png", createdBy: "u1" }],
    ["transferKasMutation", "transfer_kas", { tanggal: "2026-12-17", dariKategoriAlokasiModalId: "k1", keKategoriAlokasiModalId: "k2", jumlah: 5, keterangan: "", createdBy: "u1" }],
    ["pengeluaranOperasionalMutation", "pengeluaran_operasional", { tanggal: "2026-12-17", kategoriAlokasiModalId: "k1", jumlah: 5, keterangan: "x", createdBy: "u1" }],
    ["tambahRealisasiMutation", "tambah_realisasi", { tanggal: "2026-12-17", kategoriAlokasiModalId: "k1", modalNyata: 5 }],
  ] as const)("%s: a lost answer keeps the action's key for the press again", async (name, cmd, values) => {
    vi.mocked(invoke)
      .mockRejectedValueOnce(new CallError(UNKNOWN_OUTCOME, "unanswered"))
      .mockResolvedValue({ success: true } as never);
    const result = setup();
    const mutation = () => result.current[name] as unknown as { mutateAsync: (v: unknown) => Promise<unknown> };
    await act(() => mutation().mutateAsync(values).catch(() => undefined));
    await act(() => mutation().mutateAsync(values));
    await act(() => mutation().mutateAsync(values));
    expect(vi.mocked(invoke).mock.calls.map((c) => c[0])).toEqual([cmd, cmd, cmd]);
    expect(keyOf(0)).toMatch(/^aksi-/);
    expect(keyOf(1)).toBe(keyOf(0));
    expect(keyOf(2)).not.toBe(keyOf(0));
  });
});
