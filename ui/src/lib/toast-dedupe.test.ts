import { afterEach, describe, expect, it, vi } from "vitest";
import { createToastGuard } from "./toast-dedupe";

describe("the repeat guard of live notices", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, [string, number][], number]>([
    ["A, A within 3 s shows one", [["A", 0], ["A", 2999]], 1],
    ["A, A 3 s apart shows two", [["A", 0], ["A", 3000]], 2],
    ["A, B, A shows three: only the last key is remembered", [["A", 0], ["B", 100], ["A", 200]], 3],
    ["a dropped repeat does not extend the window", [["A", 0], ["A", 2000], ["A", 3100]], 2],
  ])("%s", (_name, calls, shown) => {
    vi.useFakeTimers();
    const guard = createToastGuard();
    const show = vi.fn();
    let at = 0;
    for (const [key, t] of calls) {
      vi.advanceTimersByTime(t - at);
      at = t;
      guard(key, show);
    }
    expect(show).toHaveBeenCalledTimes(shown);
  });
});
