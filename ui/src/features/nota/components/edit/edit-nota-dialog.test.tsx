import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.hoisted(() => vi.fn());
const toastSuccess = vi.hoisted(() => vi.fn());
vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: toastError, success: toastSuccess, info: vi.fn(), warning: vi.fn() }) }));
vi.mock("@/shell", () => ({
  invoke: vi.fn(),
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
  listen: vi.fn(async () => () => {}),
}));

import { invoke } from "@/shell";
import { TooltipProvider } from "@/components/ui/tooltip";
import { createQueryClient } from "@/lib/query-client";
import type { Nota } from "../../api/types";
import { EditNotaDialog } from "./edit-nota-dialog";

const item = (id: string, noReflas: string) => ({ id, reflasId: `r-${id}`, noReflas, tanggalReflas: "2026-12-01", millKode: "PKS-SMS", netto: 1000, jumlah: 2500000 });
const draft = (extra: Partial<Nota> = {}): Nota =>
  ({
    id: "n1",
    noNota: "NT-001",
    tanggalNota: "2026-12-03T00:00:00.000Z",
    supplierId: "s1",
    supplier: { id: "s1", nama: "Budi Santoso" },
    status: "draft",
    items: [item("a", "RF-1"), item("b", "RF-2")],
    totalNilaiReflas: 5000000,
    totalPotongan: 0,
    totalHarusBayar: 5000000,
    ...extra,
  }) as Nota;

// The back end as the dialog meets it: the nota by id, the supplier's free deliveries, the writes.
function backEnd(nota: Nota) {
  const free = [
    { id: "r-x", noReflas: "RF-9", tanggalReflas: "2026-12-02", supir: "Joko", bruto: 4200 },
    { id: "r-y", noReflas: "RF-8", tanggalReflas: "2026-12-02", supir: "Joko", bruto: 3900 },
  ];
  vi.mocked(invoke).mockImplementation((async (cmd: string) => (cmd === "get_notas" ? [nota] : cmd === "get_reflas" ? free : { id: nota.id })) as never);
}

function show(nota: Nota, onSuccess = vi.fn()) {
  const onOpenChange = vi.fn();
  render(
    <QueryClientProvider client={createQueryClient()}>
      <TooltipProvider>
        <EditNotaDialog nota={nota} open onOpenChange={onOpenChange} onSuccess={onSuccess} />
      </TooltipProvider>
    </QueryClientProvider>,
  );
  return { onOpenChange, onSuccess };
}

const calls = (cmd: string) => vi.mocked(invoke).mock.calls.filter((c) => c[0] === cmd);

beforeEach(() => {
  vi.mocked(invoke).mockReset();
  toastError.mockReset();
  toastSuccess.mockReset();
});

describe("EditNotaDialog", () => {
  it("a nota past draft shows its status and no form", async () => {
    const n = draft({ status: "validasi_1" });
    backEnd(n);
    show(n);
    expect(await screen.findByText("validasi_1")).toBeInTheDocument();
    expect(screen.getByText(/Status saat ini:/)).toBeInTheDocument();
    expect(screen.queryByText("Simpan Perubahan")).toBeNull();
  });

  it("saves the date field's text as the one key tanggalNota", async () => {
    const n = draft();
    backEnd(n);
    const { onOpenChange, onSuccess } = show(n);
    const field = await screen.findByLabelText("Tanggal Nota");
    expect(field).toHaveValue("03/12/2026");
    await userEvent.clear(field);
    await userEvent.type(field, "05/12/2026");
    await userEvent.click(screen.getByText("Simpan Perubahan"));
    await waitFor(() => expect(calls("update_nota")).toHaveLength(1));
    expect(calls("update_nota")[0]?.[1]).toEqual({ notaId: "n1", data: { tanggalNota: "2026-12-05" } });
    await waitFor(() => expect(onSuccess).toHaveBeenCalled());
    expect(toastSuccess).toHaveBeenCalledWith("Nota berhasil diperbarui", undefined);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("a refused save is shown in the back end's words, once", async () => {
    const n = draft();
    backEnd(n);
    vi.mocked(invoke).mockImplementation((async (cmd: string) => {
      if (cmd === "get_notas") return [n];
      throw "Ubah nota membutuhkan koneksi ke server. Coba lagi saat online.";
    }) as never);
    show(n);
    await userEvent.click(await screen.findByText("Simpan Perubahan"));
    await waitFor(() => expect(toastError).toHaveBeenCalledWith("Ubah nota membutuhkan koneksi ke server. Coba lagi saat online.", undefined));
    expect(calls("update_nota")).toHaveLength(1);
  });

  it("the only item cannot be removed", async () => {
    const n = draft({ items: [item("a", "RF-1")] });
    backEnd(n);
    show(n);
    expect(await screen.findByLabelText("Hapus dari nota")).toBeDisabled();
    expect(screen.getByText("Minimal 1 item harus ada di nota. Hapus nota jika ingin membatalkan.")).toBeInTheDocument();
  });

  it("removes an item after the question", async () => {
    const n = draft();
    backEnd(n);
    show(n);
    await userEvent.click((await screen.findAllByLabelText("Hapus dari nota"))[1]!);
    await userEvent.click(await screen.findByRole("button", { name: "Hapus" }));
    await waitFor(() => expect(calls("remove_nota_item")[0]?.[1]).toEqual({ notaId: "n1", itemId: "b" }));
    await waitFor(() => expect(toastSuccess).toHaveBeenCalledWith("Reflas RF-2 berhasil dihapus dari nota", undefined));
  });

  it("adds the picked deliveries in the order they were picked", async () => {
    const n = draft();
    backEnd(n);
    show(n);
    await userEvent.click(await screen.findByText("Tambah Reflas"));
    expect(await screen.findByText("Ditemukan 2 reflas yang tersedia")).toBeInTheDocument();
    expect(calls("get_reflas")[0]).toEqual(["get_reflas", { filters: { supplierId: "s1", status: "belum_dinota", limit: 100 } }]);
    await userEvent.click(screen.getByText("RF-8"));
    await userEvent.click(screen.getByText("RF-9"));
    expect(screen.getByText("2 reflas dipilih")).toBeInTheDocument();
    await userEvent.click(screen.getByText("Tambahkan (2)"));
    await waitFor(() => expect(calls("add_nota_items")[0]?.[1]).toEqual({ notaId: "n1", reflasIds: ["r-y", "r-x"] }));
    await waitFor(() => expect(toastSuccess).toHaveBeenCalledWith("2 reflas berhasil ditambahkan ke nota", undefined));
  });
});
