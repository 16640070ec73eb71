import { afterEach, describe, expect, it, vi } from "vitest";
import { isLocalAction, setLocalAction } from "./local-actions";
import { dispatchMessage, messageId } from "./realtime";

describe("live messages", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["a known type gets its data", { type: "nota:created", data: { nota_id: "n1" } }, [{ nota_id: "n1" }]],
    ["data that is not an object reads as empty", { type: "nota:created", data: [1] }, [{}]],
    ["another type is ignored", { type: "reflas:created", data: {} }, []],
    ["no type is ignored", { data: {} }, []],
    ["not an object is ignored", "nota:created", []],
  ])("%s", (_name, payload, calls) => {
    const handler = vi.fn();
    dispatchMessage(payload, { "nota:created": handler });
    expect(handler.mock.calls.map((c) => c[0])).toEqual(calls);
  });

  it("reads the id in either spelling", () => {
    expect(messageId({ notaId: "a", nota_id: "b" }, "notaId", "nota_id")).toBe("a");
    expect(messageId({ nota_id: "b" }, "notaId", "nota_id")).toBe("b");
    expect(messageId({ nota_id: 7 }, "notaId", "nota_id")).toBeUndefined();
  });

  it("knows the user's own action for 3 seconds", () => {
    vi.useFakeTimers();
    setLocalAction("nota_approved", "n1");
    expect(isLocalAction("nota_approved", "n1")).toBe(true);
    expect(isLocalAction("nota_created", "n1")).toBe(false);
    vi.advanceTimersByTime(3100);
    expect(isLocalAction("nota_approved", "n1")).toBe(false);
    expect(isLocalAction("nota_approved", "n1", 4000)).toBe(true);
    vi.advanceTimersByTime(2000);
    expect(isLocalAction("nota_approved", "n1", 10_000)).toBe(false);
  });
});
