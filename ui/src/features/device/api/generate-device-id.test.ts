import { describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

describe("ensureDeviceId", () => {
  it("keeps the back end's id", async () => {
    vi.resetModules();
    const { invoke } = await import("@/shell");
    vi.mocked(invoke).mockResolvedValueOnce("device-1234");
    const { ensureDeviceId } = await import("./generate-device-id");
    expect(await ensureDeviceId()).toBe("device-1234");
    expect(await ensureDeviceId()).toBe("device-1234");
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("makes a local id when the command fails, and keeps it", async () => {
    vi.resetModules();
    const { invoke } = await import("@/shell");
    vi.mocked(invoke).mockRejectedValue("Command generate_device_id not found");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { ensureDeviceId } = await import("./generate-device-id");
    const id = await ensureDeviceId();
    expect(id).toMatch(/^device-\d+-[0-9a-z]{13}$/);
    expect(localStorage.getItem("cv_varlo_device_id")).toBe(id);
    expect(await ensureDeviceId()).toBe(id);
    warn.mockRestore();
  });
});
