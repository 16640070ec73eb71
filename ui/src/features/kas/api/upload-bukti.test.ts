import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { NO_URL, PROOF_NEEDS_SERVER, uploadBukti } from "./upload-bukti";

beforeEach(() => vi.mocked(invoke).mockReset());

describe("uploadBukti", () => {
  it("sends the proof's Base64 under its kind and day, and answers its address", async () => {
    vi.mocked(invoke).mockResolvedValue({ url: "/uploads/modal/a.png", filename: "a.png" } as never);
    await expect(uploadBukti("modal", "2026-12-17", "a.png", "QUJD")).resolves.toBe("/uploads/modal/a.png");
    expect(vi.mocked(invoke).mock.calls[0]).toEqual(["upload_image", { imageType: "modal", date: "2026-12-17", fileName: "a.png", fileContent: "QUJD" }]);
  });

  it.each([
    ["no url", { filename: "a.png" }, NO_URL],
    ["an empty url", { url: "" }, NO_URL],
    ["no answer", null, NO_URL],
    ["a parked upload", { url: "pending://123" }, PROOF_NEEDS_SERVER],
  ])("%s stops the submit", async (_n, answer, text) => {
    vi.mocked(invoke).mockResolvedValue(answer as never);
    await expect(uploadBukti("pengeluaran", "2026-12-17", "a.png", "QUJD")).rejects.toThrow(text);
  });
});
