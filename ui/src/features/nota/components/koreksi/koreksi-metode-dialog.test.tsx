import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({
  invoke: vi.fn(async () => []),
  isDesktopShell: () => false,
  getCurrentWindowLabel: () => "main",
  notification: {},
  listen: vi.fn(async () => () => {}),
}));

import { createQueryClient } from "@/lib/query-client";
import { KoreksiMetodeDialog } from "./koreksi-metode-dialog";

function open(oldMethod: string, onSubmit = vi.fn()) {
  render(
    <QueryClientProvider client={createQueryClient()}>
      <KoreksiMetodeDialog payment={{ id: "p1", oldMethod }} running={false} onClose={() => {}} onSubmit={onSubmit} />
    </QueryClientProvider>,
  );
  return { onSubmit, button: () => screen.getByRole("button", { name: "Koreksi Metode" }) };
}

describe("KoreksiMetodeDialog", () => {
  it("offers the other method and sends it only once a reason is given", async () => {
    const { onSubmit, button } = open("transfer");
    expect(button()).toBeDisabled();
    await userEvent.type(screen.getByLabelText("Catatan / Alasan Koreksi"), "  ");
    expect(button()).toBeDisabled();
    await userEvent.type(screen.getByLabelText("Catatan / Alasan Koreksi"), "Salah pilih");
    expect(button()).toBeEnabled();
    await userEvent.click(button());
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(onSubmit.mock.calls[0]?.[0]).toEqual({ metodeBayarBaru: "cash", bankAccountId: "", catatan: "  Salah pilih" });
  });

  it("a correction to transfer waits for an account", async () => {
    const { onSubmit, button } = open("cash");
    await userEvent.type(screen.getByLabelText("Catatan / Alasan Koreksi"), "Seharusnya transfer");
    expect(button()).toBeDisabled();
    await userEvent.click(button());
    expect(onSubmit).not.toHaveBeenCalled();
  });
});
