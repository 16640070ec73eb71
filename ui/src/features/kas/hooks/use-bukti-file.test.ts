import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invoke: vi.fn() }));

import { invoke } from "@/shell";
import { useBuktiFile } from "./use-bukti-file";

let served = 0;
beforeEach(() => {
  served = 0;
  vi.mocked(invoke)
    .mockReset()
    .mockImplementation(async () => ({ url: `/uploads/bukti-${++served}.png` }) as never);
});

const png = (name: string) => new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], name, { type: "image/png" });

describe("useBuktiFile", () => {
  it("gives the first address again for the same file, kind and day, and uploads a new file or day anew", async () => {
    const { result } = renderHook(() => useBuktiFile(true));
    await act(() => result.current.choose(png("a.png")));
    let urls: (string | null)[] = [];
    await act(async () => {
      urls = [await result.current.upload("modal", "2026-12-17"), await result.current.upload("modal", "2026-12-17")];
    });
    expect(urls).toEqual(["/uploads/bukti-1.png", "/uploads/bukti-1.png"]);
    expect(invoke).toHaveBeenCalledTimes(1);

    let other: string | null = null;
    await act(async () => {
      other = await result.current.upload("modal", "2026-12-18");
    });
    expect(other).toBe("/uploads/bukti-2.png");

    await act(() => result.current.choose(png("b.png")));
    await act(async () => {
      other = await result.current.upload("modal", "2026-12-18");
    });
    expect(other).toBe("/uploads/bukti-3.png");
    expect(invoke).toHaveBeenCalledTimes(3);
  });
});
