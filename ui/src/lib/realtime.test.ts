import { afterEach, describe, expect, it, vi } from "vitest";
import { clearLocalAction, isLocalAction, setLocalAction } from "./local-actions";
import { dispatchMessage, messageId, numberField, textField, type WebSocketMessageOptions } from "./realtime";

describe("live messages", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, unknown, string[]]>([
    ["a typed message goes whole to onMessage, then its data to its callback", { type: "nota:created", data: { nota_id: "n1" } }, ["all:nota:created", "created:n1"]],
    ["the cash balance message has a callback of its own", { type: "kas:saldo_updated", data: { kas_id: "k" } }, ["all:kas:saldo_updated", "saldo"]],
    ["a type without a callback reaches onMessage only", { type: "ba:reconciled", data: {} }, ["all:ba:reconciled"]],
    ["data that is not an object drops the message", { type: "nota:created", data: [1] }, []],
    ["no data drops it", { type: "nota:created" }, []],
    ["a type that is not text drops it", { type: 3, data: {} }, []],
    ["an empty type drops it", { type: "", data: {} }, []],
    ["not an object is dropped", "nota:created", []],
    ["a type named like an object's own member reaches no callback", { type: "constructor", data: {} }, ["all:constructor"]],
  ])("%s", (_name, payload, calls) => {
    const seen: string[] = [];
    const options: WebSocketMessageOptions = {
      onMessage: (m) => seen.push(`all:${m.type}`),
      onNotaCreated: (d) => seen.push(`created:${String(d.nota_id)}`),
      onKasSaldoUpdated: () => seen.push("saldo"),
    };
    dispatchMessage(payload, options);
    expect(seen).toEqual(calls);
  });

  it("writes a server error to the console and calls no callback", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const onMessage = vi.fn();
    dispatchMessage({ type: "system:error", data: { code: "X", message: "boom" } }, { onMessage });
    expect(onMessage).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith("[WebSocket] Server error:", { code: "X", message: "boom" });
    error.mockRestore();
  });

  it("reads a field in either spelling, a value of the wrong kind counting as missing", () => {
    expect(messageId({ notaId: "a", nota_id: "b" }, "notaId", "nota_id")).toBe("a");
    expect(messageId({ nota_id: "b" }, "notaId", "nota_id")).toBe("b");
    expect(messageId({ notaId: "", nota_id: "b" }, "notaId", "nota_id")).toBe("b");
    expect(messageId({ nota_id: 7 }, "notaId", "nota_id")).toBeUndefined();
    expect(textField({ a: null }, "a")).toBeUndefined();
    expect(numberField({ a: "5", b: 5 }, "a", "b")).toBe(5);
    expect(numberField({ a: Number.NaN }, "a")).toBeUndefined();
  });
});

describe("the user's own actions", () => {
  afterEach(() => vi.useRealTimers());

  it("are known for 3 seconds and forgotten at 5", () => {
    vi.useFakeTimers();
    setLocalAction("nota_approved", "n1");
    expect(isLocalAction("nota_approved", "n1")).toBe(true);
    expect(isLocalAction("nota_created", "n1")).toBe(false);
    vi.advanceTimersByTime(2999);
    expect(isLocalAction("nota_approved", "n1")).toBe(true);
    vi.advanceTimersByTime(1);
    expect(isLocalAction("nota_approved", "n1")).toBe(false);
    expect(isLocalAction("nota_approved", "n1", 10_000)).toBe(true);
    vi.advanceTimersByTime(2000);
    expect(isLocalAction("nota_approved", "n1", 10_000)).toBe(false);
  });

  it("a second action keeps its own 5 seconds: the first timer leaves it alone", () => {
    vi.useFakeTimers();
    setLocalAction("payment_added", "n2");
    vi.advanceTimersByTime(4000);
    setLocalAction("payment_added", "n2");
    vi.advanceTimersByTime(1500);
    expect(isLocalAction("payment_added", "n2")).toBe(true);
    vi.advanceTimersByTime(3500);
    expect(isLocalAction("payment_added", "n2", 10_000)).toBe(false);
  });

  it("clearLocalAction forgets at once", () => {
    setLocalAction("reflas_updated", "r1");
    clearLocalAction("reflas_updated", "r1");
    expect(isLocalAction("reflas_updated", "r1")).toBe(false);
  });
});

describe("the user's own actions across windows", () => {
  it("an action in another window of the program counts here too", async () => {
    const other = new BroadcastChannel("cv-varlo-local-actions");
    other.postMessage({ type: "reflas_updated", id: "r9", at: Date.now() });
    other.postMessage({ type: "reflas_updated", id: 5 });
    await vi.waitFor(() => expect(isLocalAction("reflas_updated", "r9")).toBe(true));
    other.close();
  });
});
