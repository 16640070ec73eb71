import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() }) }));
vi.mock("@/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => false, getCurrentWindowLabel: () => "main", notification: {}, clipboard: {}, fs: {}, listen: async () => () => {}, createWindow: vi.fn(), closeWindow: vi.fn() }));

import { invoke } from "@/shell";
import { createQueryClient } from "@/lib/query-client";
import { ReflasEditForm } from "./reflas-edit-form";

const reflas = { id: "r1", noReflas: "RF-1", tanggalReflas: "2025-03-07", millId: "m1", supplierId: "s1", bruto: 1000, gradingPersen: 2.5, hargaTbs: 2150 };

function renderForm() {
  const client = createQueryClient();
  render(
    <QueryClientProvider client={client}>
      <ReflasEditForm reflas={reflas} onSaved={() => {}} onCancel={() => {}} />
    </QueryClientProvider>,
  );
  return screen.getByPlaceholderText("Masukkan no reflas");
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(invoke).mockImplementation(async (cmd: string, args?: unknown) => {
    if (cmd === "get_reflas") {
      const search = (args as { filters: { search: string } }).filters.search;
      return (search === "RF-2" ? [{ id: "r2", noReflas: "RF-2" }] : []) as never;
    }
    return [] as never;
  });
});
afterEach(() => vi.useRealTimers());

const searches = () => vi.mocked(invoke).mock.calls.filter((c) => c[0] === "get_reflas");

describe("the duplicate number check", () => {
  it("runs 500 ms after the last change, once, and disables saving for another delivery's number", async () => {
    const input = renderForm();
    fireEvent.change(input, { target: { value: "RF-" } });
    await act(() => vi.advanceTimersByTimeAsync(300));
    fireEvent.change(input, { target: { value: "RF-2" } });
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(searches()).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(searches()).toEqual([["get_reflas", { filters: { search: "RF-2", limit: 1 } }]]);
    expect(screen.getByTestId("duplicate-warning")).toHaveTextContent("⚠️ No Reflas sudah ada di sistem (Duplikat)");
    expect(screen.getByRole("button", { name: "Simpan Perubahan" })).toBeDisabled();

    // Back to its own number: no search, no warning.
    fireEvent.change(input, { target: { value: "RF-1" } });
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(searches()).toHaveLength(1);
    expect(screen.queryByTestId("duplicate-warning")).toBeNull();
    expect(screen.getByRole("button", { name: "Simpan Perubahan" })).toBeEnabled();
  });
});
