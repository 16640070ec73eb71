import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { Button } from "./button";
import { Dialog, DialogContent, DialogTitle, DialogTrigger } from "./dialog";

describe("kit", () => {
  it("resolves button defaults and lets the caller's class win per property", () => {
    render(<Button className="bg-red-500">Simpan</Button>);
    const b = screen.getByRole("button", { name: "Simpan" });
    expect(b).toHaveAttribute("data-variant", "default");
    expect(b).toHaveAttribute("data-size", "default");
    expect(b.className).toContain("bg-red-500");
    expect(b.className).not.toContain("bg-primary ");
    expect(b.className).toContain("h-9");
  });

  it("opens a dialog without close button, traps focus and closes on Escape", async () => {
    const user = userEvent.setup();
    render(
      <Dialog>
        <DialogTrigger>Buka</DialogTrigger>
        <DialogContent showCloseButton={false} aria-describedby={undefined}>
          <DialogTitle>Judul</DialogTitle>
          <input aria-label="Nama" />
          <button type="button">OK</button>
        </DialogContent>
      </Dialog>,
    );
    await user.click(screen.getByText("Buka"));
    const dialog = screen.getByRole("dialog");
    expect(screen.queryByText("Close")).toBeNull();
    for (let i = 0; i < 3; i++) {
      await user.tab();
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
