import { afterEach, describe, expect, it, vi } from "vitest";
import { IMPORT_TEXT } from "../lib/ba-import";
import type { SheetReply, SheetRequest } from "../worker/sheet-protocol";
import { SHEET_MAX_BYTES, SheetReader } from "./sheet-reader";

class FakeWorker {
  onmessage: ((e: MessageEvent<SheetReply>) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  terminated = false;
  constructor(private readonly answer: (r: SheetRequest) => SheetReply | null) {}
  postMessage(r: SheetRequest) {
    const reply = this.answer(r);
    if (reply) queueMicrotask(() => this.onmessage?.({ data: reply } as MessageEvent<SheetReply>));
  }
  terminate() {
    this.terminated = true;
  }
}

// jsdom's File has no arrayBuffer(); the browsers' has.
const file = (name: string, size = 10) => Object.assign(new File([new Uint8Array(size)], name), { arrayBuffer: async () => new ArrayBuffer(size) });

afterEach(() => vi.useRealTimers());

describe("SheetReader", () => {
  it("answers the sheets and the first sheet's rows, then other sheets", async () => {
    const w = new FakeWorker((r) => ({ id: r.id, ok: true, sheetNames: ["A", "B"], rows: [[r.kind === "open" ? "a" : r.name]] }));
    const reader = new SheetReader(() => w);
    expect(await reader.open(file("timbangan.XLSM"))).toEqual({ sheetNames: ["A", "B"], rows: [["a"]] });
    expect(await reader.sheet("B")).toEqual([["B"]]);
  });

  it.each([
    ["another type", file("timbangan.csv")],
    ["over 10 MB", file("timbangan.xlsx", SHEET_MAX_BYTES + 1)],
  ])("refuses a file of %s without starting a worker", async (_what, f) => {
    const make = vi.fn();
    await expect(new SheetReader(make).open(f)).rejects.toThrow(IMPORT_TEXT.unreadable);
    expect(make).not.toHaveBeenCalled();
  });

  it("a failed read is the failure text", async () => {
    const reader = new SheetReader(() => new FakeWorker((r) => ({ id: r.id, ok: false })));
    await expect(reader.open(file("a.xls"))).rejects.toThrow(IMPORT_TEXT.unreadable);
  });

  it("ends a read that takes too long, and the worker with it", async () => {
    const w = new FakeWorker(() => null);
    const reader = new SheetReader(() => w, 50);
    await expect(reader.open(file("a.xlsx"))).rejects.toThrow(IMPORT_TEXT.unreadable);
    expect(w.terminated).toBe(true);
    await expect(reader.sheet("A")).rejects.toThrow(IMPORT_TEXT.unreadable);
  });
});
