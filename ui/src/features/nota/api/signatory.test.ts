import { describe, expect, it, vi } from "vitest";

vi.mock("@/shell", () => ({ invokeIfRegistered: vi.fn() }));

import { NOTA_SIGNATORY_DEFAULT } from "../lib/print-layout";
import { signatoryFromSetting } from "./signatory";

describe("signatoryFromSetting", () => {
  it.each([
    ["a named signatory", { value: "  Ibu Sari " }, "Ibu Sari"],
    ["no setting", null, NOTA_SIGNATORY_DEFAULT],
    ["an empty name", { value: "   " }, NOTA_SIGNATORY_DEFAULT],
    ["a value that is not text", { value: 7 }, NOTA_SIGNATORY_DEFAULT],
    ["an answer without value", { key: "x" }, NOTA_SIGNATORY_DEFAULT],
    ["an overlong name, cut to fit the signature cell", { value: "A".repeat(200) }, "A".repeat(60)],
  ])("%s", (_name, answer, expected) => {
    expect(signatoryFromSetting(answer)).toBe(expected);
  });
});
