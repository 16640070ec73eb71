import { describe, expect, it } from "vitest";
import type { FieldErrors } from "react-hook-form";
import { firstMessage } from "./use-zod-form";

describe("firstMessage", () => {
  it.each<[string, FieldErrors, string | undefined]>([
    ["none", {}, undefined],
    ["the first field's, in field order", { pihak: { type: "custom", message: "Pilih pihak" }, nominal: { type: "custom", message: "Nominal harus > 0" } }, "Pilih pihak"],
    ["a field without text is passed over", { a: { type: "custom", message: "" }, b: { type: "too_small", message: "B" } }, "B"],
    ["nested and listed fields", { rows: [undefined, { jumlah: { type: "too_small", message: "Jumlah potongan wajib" } }] } as unknown as FieldErrors, "Jumlah potongan wajib"],
    // The element an error points at is not searched for text.
    ["a field's ref is not read", { a: { type: "custom", ref: { message: "not this" } } } as unknown as FieldErrors, undefined],
  ])("%s", (_, errors, expected) => expect(firstMessage(errors)).toBe(expected));
});
