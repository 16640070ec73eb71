import { QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type * as React from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const log = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({
  toast: Object.assign(vi.fn(), {
    success: vi.fn((t: string) => log.push(`ok:${t}`)),
    error: vi.fn((t: string) => log.push(`error:${t}`)),
    info: vi.fn(),
    warning: vi.fn(),
  }),
}));
vi.mock("@/shell", () => ({
  invoke: vi.fn(),
  invokePending: vi.fn(),
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
}));

import { invoke, invokePending } from "@/shell";
import { createQueryClient } from "@/lib/query-client";
import { useAuthStore } from "@/stores/auth-store";
import { PROOF_OFFLINE, useBeritaAcaraMutations } from "./use-berita-acara-mutations";

type Hook = ReturnType<typeof useBeritaAcaraMutations>;

function setup() {
  const client = createQueryClient();
  vi.spyOn(client, "invalidateQueries").mockImplementation(async (f) => void log.push(`stale:${JSON.stringify(f?.queryKey)}`));
  vi.spyOn(client, "refetchQueries").mockImplementation(async (f) => void log.push(`refetch:${JSON.stringify(f?.queryKey)}`));
  const wrapper = ({ children }: { children: React.ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(() => useBeritaAcaraMutations(), { wrapper }).result;
}

beforeEach(() => {
  log.length = 0;
  vi.mocked(invoke).mockReset();
  vi.mocked(invokePending).mockReset();
  useAuthStore.setState({ user: { id: "u1", username: "a", nama: "A", roles: [], permissions: [], isActive: true } });
});

const BA = "ba-1";

describe("useBeritaAcaraMutations", () => {
  it.each<[keyof Hook, unknown, string, unknown, string, string[], string[]]>([
    ["createBeritaAcaraMutation", { id: "x", millId: "m" }, "save_berita_acara", { data: { id: null, millId: "m" } }, "Berita acara berhasil disimpan", ['["berita-acaras"]', '["berita-acara"]'], []],
    ["rekonsiliasiBAMutation", { baId: BA, data: { x: 1 } }, "rekonsiliasi_ba", { baId: BA }, "Rekonsiliasi berhasil", ['["berita-acara"]', '["berita-acaras"]', '["reflas"]'], [`["berita-acara","${BA}"]`]],
    ["batalRekonsiliasiMutation", { baId: BA }, "batal_rekonsiliasi_ba", { baId: BA }, "Rekonsiliasi dibatalkan — 3 reflas dilepas, 5 item direset", ['["berita-acara"]', '["berita-acaras"]', '["reflas"]'], [`["berita-acara","${BA}"]`]],
    ["deleteBeritaAcaraMutation", { baId: BA }, "delete_berita_acara", { baId: BA }, "Berita Acara dihapus", ['["berita-acara"]', '["berita-acaras"]'], []],
    ["createInvoiceMutation", { baId: BA }, "create_invoice", { baId: BA }, "Invoice & Faktur Pajak berhasil dibuat", ['["berita-acara"]', '["berita-acaras"]', '["faktur-pajaks"]'], [`["berita-acara","${BA}"]`]],
    [
      "linkManualBAItemMutation",
      { baId: BA, data: { baItemId: "i1", reflasId: "r1", updateNoReflasToBA: true } },
      "link_manual_ba_item",
      { baId: BA, baItemId: "i1", reflasId: "r1", updateNoReflasToBa: true },
      "Item berhasil di-link manual",
      [`["berita-acara","${BA}"]`, '["reflas"]'],
      [`["berita-acara","${BA}"]`],
    ],
    ["undoNoReflasCorrectionMutation", { baId: BA, reflasId: "r1" }, "undo_no_reflas_correction", { reflasId: "r1" }, "Koreksi no_reflas dibatalkan", [`["berita-acara","${BA}"]`, '["reflas"]'], [`["berita-acara","${BA}"]`]],
    ["kirimInvoiceMutation", { invoiceId: "inv1", data: { tanggalKirim: "2025-02-01" } }, "kirim_invoice", { invoiceId: "inv1", tanggalKirim: "2025-02-01" }, "Invoice & Faktur Pajak berhasil dikirim", ['["berita-acara"]'], ['["berita-acara"]']],
    [
      "inputPembayaranMillMutation",
      { baId: BA, data: { tanggalPembayaran: "2025-02-01", jumlahDiterima: 500000 } },
      "input_pembayaran_mill",
      { baId: BA, tanggalPembayaran: "2025-02-01", jumlahDiterima: 500000, buktiTransfer: null, createdBy: "u1" },
      "Pembayaran dari Mill berhasil dicatat",
      [`["berita-acara","${BA}"]`, '["reflas"]', '["kas"]'],
      [`["berita-acara","${BA}"]`],
    ],
  ])("%s: the command, the caches it refreshes, its text", async (name, vars, cmd, args, text, stale, refetch) => {
    vi.mocked(invoke).mockResolvedValue({ id: "x", reflasDilepas: 3, itemDireset: 5 } as never);
    vi.mocked(invokePending).mockResolvedValue({ reflasDilepas: 3, itemDireset: 5 });
    const result = setup();
    act(() => (result.current[name].mutate as (v: unknown) => void)(vars));
    await waitFor(() => expect(log.some((l) => l.startsWith("ok:"))).toBe(true));
    const calls = [...vi.mocked(invoke).mock.calls, ...vi.mocked(invokePending).mock.calls];
    expect(calls).toEqual([[cmd, args]]);
    expect(log.filter((l) => l.startsWith("stale:"))).toEqual(stale.map((k) => `stale:${k}`));
    expect(log.filter((l) => l.startsWith("refetch:"))).toEqual(refetch.map((k) => `refetch:${k}`));
    expect(log.at(-1)).toBe(`ok:${text}`);
  });

  it("a failure shows its own text, else the fallback, and refreshes nothing", async () => {
    const result = setup();
    vi.mocked(invoke).mockRejectedValueOnce("Hapus BA gagal: ditolak");
    act(() => result.current.deleteBeritaAcaraMutation.mutate({ baId: BA }));
    await waitFor(() => expect(log).toEqual(["error:Hapus BA gagal: ditolak"]));
    vi.mocked(invokePending).mockRejectedValueOnce("");
    act(() => result.current.createInvoiceMutation.mutate({ baId: BA }));
    await waitFor(() => expect(log.at(-1)).toBe("error:Gagal buat invoice. Pastikan semua item BA sudah matched."));
    expect(log.some((l) => l.startsWith("stale:"))).toBe(false);
  });

  it("a mill payment's proof is uploaded first and only its address is sent; offline it is refused", async () => {
    const file = new File(["bukti"], "tf.jpg", { type: "image/jpeg" });
    vi.mocked(invoke).mockResolvedValueOnce({ url: "/uploads/pembayaran-mill/tf.jpg" } as never);
    vi.mocked(invokePending).mockResolvedValue({ success: true });
    const result = setup();
    act(() =>
      result.current.inputPembayaranMillMutation.mutate({ baId: BA, data: { tanggalPembayaran: "2025-02-01", jumlahDiterima: 1, buktiFile: file } }),
    );
    await waitFor(() => expect(log.at(-1)).toBe("ok:Pembayaran dari Mill berhasil dicatat"));
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ["upload_image", { imageType: "pembayaran-mill", date: "2025-02-01", fileName: "tf.jpg", fileContent: btoa("bukti") }],
    ]);
    expect(vi.mocked(invokePending).mock.calls[0]?.[1]).toMatchObject({ buktiTransfer: "/uploads/pembayaran-mill/tf.jpg" });

    vi.mocked(invokePending).mockClear();
    vi.mocked(invoke).mockResolvedValueOnce({ url: "pending://p1" } as never);
    act(() =>
      result.current.inputPembayaranMillMutation.mutate({ baId: BA, data: { tanggalPembayaran: "2025-02-01", jumlahDiterima: 1, buktiFile: file } }),
    );
    await waitFor(() => expect(log.at(-1)).toBe(`error:${PROOF_OFFLINE}`));
    expect(invokePending).not.toHaveBeenCalled();
  });

  it("a mill payment without a signed-in user is refused before any call", async () => {
    useAuthStore.setState({ user: null });
    const result = setup();
    act(() => result.current.inputPembayaranMillMutation.mutate({ baId: BA, data: { tanggalPembayaran: "2025-02-01", jumlahDiterima: 1 } }));
    await waitFor(() => expect(log).toEqual(["error:User not authenticated"]));
    expect(invokePending).not.toHaveBeenCalled();
  });
});
