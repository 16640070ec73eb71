import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Nota, NotaItem } from "../../api/types";

const calls = vi.hoisted(() => ({ markPrinted: vi.fn(), exportNotaExcel: vi.fn(), success: vi.fn(), error: vi.fn() }));
vi.mock("@/shell", () => ({ invokeIfRegistered: vi.fn(async () => ({ available: false })) }));
vi.mock("../../api/nota-service", () => ({ notaService: { markPrinted: calls.markPrinted } }));
vi.mock("../../lib/nota-excel", () => ({ exportNotaExcel: calls.exportNotaExcel }));
vi.mock("@/lib/toast", () => ({ toast: { success: calls.success, error: calls.error } }));

import { NOTA_PRINT_BOLD_KEY } from "../../lib/bold-angka";
import { NOTA_PRINT_ROOT_ID, NOTA_PRINT_STYLE_ID } from "../../lib/print-procedure";
import { NotaPrintPreviewDialog } from "./nota-print-preview-dialog";

const item = (i: number, extra: Partial<NotaItem> = {}): NotaItem => ({ id: `it${i}`, noReflas: `R-${i}`, bruto: 100, netto: 98, gradingKg: 2, gradingPersen: 2, harga: 2000, jumlah: 196_000, ...extra });
const nota = (extra: Partial<Nota> = {}): Nota => ({
  id: "n1",
  noNota: "NT-7",
  tanggalNota: "2026-12-05",
  supplierId: "s",
  status: "siap_bayar",
  totalHarusBayar: 588_000,
  items: [item(1), item(2), item(3)],
  ...extra,
});

function renderDialog(n: Nota, onOpenChange = vi.fn()) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const invalidate = vi.spyOn(client, "invalidateQueries");
  const view = render(
    <QueryClientProvider client={client}>
      <NotaPrintPreviewDialog nota={n} open onOpenChange={onOpenChange} />
    </QueryClientProvider>,
  );
  return { ...view, invalidate, onOpenChange };
}

const itemRows = () => [...document.querySelectorAll(".nota-reflas-table tbody tr.nota-item-row")];

// Radix dialogs in jsdom are slow on a busy machine; the default five seconds is not enough.
describe("NotaPrintPreviewDialog", { timeout: 20_000 }, () => {
  beforeEach(() => {
    vi.clearAllMocks();
    calls.markPrinted.mockResolvedValue(undefined);
  });

  it("marks every tenth delivery row as the start of a printed page", () => {
    renderDialog(nota({ items: Array.from({ length: 23 }, (_, i) => item(i + 1)) }));
    const rows = itemRows().slice(0, 23);
    const breaks = rows.flatMap((r, i) => (r.classList.contains("page-break-before") ? [i + 1] : []));
    expect(breaks).toEqual([11, 21]);
    expect(rows[22]!.querySelectorAll("td")[1]).toHaveTextContent("23");
  });

  it("fills a short table with empty rows up to seven and totals the display rows", () => {
    renderDialog(nota());
    const rows = itemRows();
    expect(rows.slice(3, 7).every((r) => r.textContent?.trim() === "")).toBe(true);
    expect(rows[7]).toHaveTextContent("JUMLAH TOTAL");
    expect(rows[7]).toHaveTextContent("588.000");
    expect(rows[8]).toHaveTextContent("Potongan");
    expect(rows[8]).toHaveTextContent("1.");
    expect(rows[9]).toHaveTextContent("2.");
    expect(screen.getByTestId("nota-sisa-value")).toHaveTextContent("588.000");
  });

  it("simulates a paid nota and prints a second approver's blank", () => {
    renderDialog(nota({ approvals: [{ urutan: 1, status: "approved", user: { nama: "Pak Satu" } }] }));
    fireEvent.click(screen.getByLabelText("Ignore Pembayaran (simulasi lunas)"));
    expect(screen.getByTestId("nota-sisa-value")).toHaveTextContent(/^0$/);
    expect(screen.getByTestId("nota-print-sheet")).toHaveTextContent("1. Pembayaran: 1");
    expect(screen.getByTestId("nota-print-sheet")).toHaveTextContent("Pak Satu.....................");
  });

  it("keeps bold figures across dialogs through browser storage", () => {
    const first = renderDialog(nota());
    fireEvent.click(screen.getByLabelText("Cetak tebal (angka)"));
    expect(localStorage.getItem(NOTA_PRINT_BOLD_KEY)).toBe("1");
    first.unmount();
    renderDialog(nota());
    const cells = itemRows()[0]!.querySelectorAll("td");
    expect(cells[5]).toHaveClass("font-bold");
    expect(cells[8]).toHaveClass("font-bold");
    expect(cells[11]).not.toHaveClass("font-bold");
  });

  it("prints a copy of the page and clears it after printing", async () => {
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    const { invalidate } = renderDialog(nota());
    fireEvent.click(screen.getByRole("button", { name: /Print/ }));
    expect(calls.markPrinted).toHaveBeenCalledWith("n1");
    const root = document.getElementById(NOTA_PRINT_ROOT_ID)!;
    expect(root).toHaveAttribute("aria-hidden", "true");
    expect(root.querySelector(".nota-excel-preview-content")).not.toBeNull();
    expect(document.getElementById(NOTA_PRINT_STYLE_ID)?.textContent).toContain("size: 8.5in 11in");
    await waitFor(() => expect(print).toHaveBeenCalled());
    await waitFor(() => expect(invalidate).toHaveBeenCalledWith({ queryKey: ["notas"] }));
    act(() => void window.dispatchEvent(new Event("afterprint")));
    expect(document.getElementById(NOTA_PRINT_ROOT_ID)).toBeNull();
    expect(document.getElementById(NOTA_PRINT_STYLE_ID)).toBeNull();
    print.mockRestore();
  });

  it.each([
    ["a saved file marks the nota, toasts and closes", true, true],
    ["a cancelled save does nothing more", false, false],
  ])("%s", async (_name, saved, marked) => {
    calls.exportNotaExcel.mockResolvedValue(saved);
    const { onOpenChange } = renderDialog(nota());
    fireEvent.click(screen.getByRole("button", { name: /Export Excel/ }));
    await waitFor(() => expect(calls.exportNotaExcel).toHaveBeenCalledWith(expect.objectContaining({ id: "n1" }), "Nota-NT-7.xlsx", false, "...................."));
    await waitFor(() => expect(screen.getByRole("button", { name: /Export Excel/ })).toBeEnabled());
    expect(calls.markPrinted).toHaveBeenCalledTimes(marked ? 1 : 0);
    expect(onOpenChange).toHaveBeenCalledTimes(marked ? 1 : 0);
    if (marked) expect(calls.success).toHaveBeenCalledWith("Excel berhasil diekspor", { description: "File Nota-NT-7.xlsx telah berhasil diunduh" });
    else expect(calls.success).not.toHaveBeenCalled();
  });

  it("reports a workbook that cannot be built", async () => {
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    calls.exportNotaExcel.mockRejectedValue(new Error("kolom rusak"));
    renderDialog(nota());
    fireEvent.click(screen.getByRole("button", { name: /Export Excel/ }));
    await waitFor(() => expect(calls.error).toHaveBeenCalledWith("Gagal mengekspor Excel", { description: "kolom rusak" }));
    expect(err).toHaveBeenCalledWith("Error exporting Excel:", expect.any(Error));
    expect(calls.markPrinted).not.toHaveBeenCalled();
    err.mockRestore();
  });

  it("applies a typed font size at once, ignores other input and resets", async () => {
    renderDialog(nota());
    fireEvent.click(screen.getByRole("button", { name: /Font size/ }));
    const panel = await screen.findByTestId("nota-font-panel");
    const field = within(panel).getByLabelText("Jumlah (Rp)");
    const jumlahCell = () => itemRows()[0]!.querySelectorAll("td")[11] as HTMLElement;
    fireEvent.change(field, { target: { value: "16" } });
    expect(jumlahCell().style.fontSize).toBe("16pt");
    fireEvent.change(field, { target: { value: "" } });
    expect(jumlahCell().style.fontSize).toBe("16pt");
    fireEvent.click(within(panel).getByRole("button", { name: "Reset to defaults" }));
    expect(jumlahCell().style.fontSize).toBe("12pt");
    expect(field).toHaveValue(12);
  });
});
