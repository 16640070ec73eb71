import { describe, expect, it, vi } from "vitest";
import { NOTA_APPROVAL_CHANNEL, postNotaApprovalBroadcast, subscribeNotaApprovalBroadcast } from "./nota-approval-broadcast";

describe("the approval broadcast", () => {
  it("hands on the nota of a well-formed message and ignores the rest", async () => {
    const got = vi.fn();
    const stop = subscribeNotaApprovalBroadcast(got);
    const raw = new BroadcastChannel(NOTA_APPROVAL_CHANNEL);
    for (const bad of [null, "x", { type: "nota-approved" }, { notaId: "n0" }, { type: "", notaId: "n0" }, { type: 1, notaId: "n0" }]) raw.postMessage(bad);
    postNotaApprovalBroadcast({ type: "nota-approved", notaId: "n1" });
    await vi.waitFor(() => expect(got).toHaveBeenCalledWith("n1"));
    await new Promise((r) => setTimeout(r, 20));
    expect(got).toHaveBeenCalledTimes(1);
    raw.close();
    stop();
  });

  it("posting without broadcast channels does nothing and never throws", () => {
    const saved = globalThis.BroadcastChannel;
    // @ts-expect-error: an environment without the API
    delete globalThis.BroadcastChannel;
    try {
      expect(() => postNotaApprovalBroadcast({ type: "nota-rejected", notaId: "n1" })).not.toThrow();
      expect(subscribeNotaApprovalBroadcast(() => {})).toBeTypeOf("function");
    } finally {
      globalThis.BroadcastChannel = saved;
    }
  });
});
