import { beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({ save: vi.fn(), writeFile: vi.fn() }));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/shell", () => ({ dialog: { save: shell.save }, fs: { writeFile: shell.writeFile } }));
vi.mock("@/lib/toast", () => ({ toast: toasts }));

import { saveExportedFile } from "./export";

describe("saveExportedFile", () => {
  beforeEach(() => vi.clearAllMocks());

  it("offers one filter of the kind, writes the bytes and toasts", async () => {
    shell.save.mockResolvedValue("/home/u/laporan.csv");
    shell.writeFile.mockResolvedValue(undefined);
    const buffer = new TextEncoder().encode("a;b\n").buffer;
    expect(await saveExportedFile(buffer, "laporan.csv", "csv")).toBe(true);
    expect(shell.save).toHaveBeenCalledWith({ defaultPath: "laporan.csv", filters: [{ name: "CSV", extensions: ["csv"] }] });
    expect(shell.writeFile).toHaveBeenCalledWith("/home/u/laporan.csv", new Uint8Array([97, 59, 98, 10]));
    expect(toasts.success).toHaveBeenCalledWith("CSV berhasil disimpan");
  });

  it("returns false without a toast when cancelled", async () => {
    shell.save.mockResolvedValue(null);
    expect(await saveExportedFile(new Uint8Array(), "x.pdf", "pdf")).toBe(false);
    expect(toasts.success).not.toHaveBeenCalled();
    expect(toasts.error).not.toHaveBeenCalled();
  });

  it("reports a failed write by kind", async () => {
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    shell.save.mockResolvedValue("/root/x.xlsx");
    shell.writeFile.mockRejectedValue("forbidden path: /root/x.xlsx");
    expect(await saveExportedFile(new Uint8Array([1]), "x.xlsx", "xlsx")).toBe(false);
    expect(toasts.error).toHaveBeenCalledWith("Gagal menyimpan XLSX");
    expect(err).toHaveBeenCalledWith("Save file failed:", "forbidden path: /root/x.xlsx");
    err.mockRestore();
  });
});
