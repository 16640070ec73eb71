import { describe, expect, it } from "vitest";
import { progressFraction, progressLine, readProgress, stepState } from "./sync-overlay";

describe("sign-in progress overlay", () => {
  it.each([
    [{ phase: "schema", current: 0, total: 0 }, 0.1],
    [{ phase: "schema", current: 5, total: 10 }, 0.35],
    [{ phase: "schema", current: 50, total: 10 }, 0.6],
    [{ phase: "pull" }, 0.7],
    [{ phase: "warm" }, 0.05],
    [{ phase: "done" }, 1],
    [{ phase: 7 }, 0.05],
    [null, 0.05],
  ])("%j fills %f", (payload, fraction) => {
    expect(progressFraction(readProgress(payload))).toBeCloseTo(fraction);
  });

  it.each([
    ["schema", ["active", "pending", "pending"]],
    ["pull", ["done", "active", "pending"]],
    ["warm", ["done", "active", "pending"]],
    ["done", ["done", "done", "done"]],
    ["error", ["active", "pending", "pending"]],
    ["idle", ["pending", "pending", "pending"]],
  ])("in phase %s the steps are %j", (phase, states) => {
    expect(["schema", "pull", "done"].map((s) => stepState(s, phase))).toEqual(states);
  });

  it("counts the schema tables after the message", () => {
    expect(progressLine(readProgress({ phase: "schema", current: 2, total: 9, message: "Skema" }))).toBe("Skema (2/9)");
    expect(progressLine(readProgress({ phase: "pull" }))).toBe("Menghubungkan ke server…");
  });
});
