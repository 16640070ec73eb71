import { describe, expect, it } from "vitest";
import { CallError, ERROR_KINDS } from "@/shell/errors";
import { createActionKeys, isUnknownOutcome, newActionKey, UNKNOWN_OUTCOME, writeFailureText } from "./action-key";

const lost = () => new CallError(UNKNOWN_OUTCOME, "unanswered");

describe("action keys", () => {
  it("are new for every action and fit the back end's key rule", () => {
    const a = newActionKey();
    const b = newActionKey();
    expect(a).not.toBe(b);
    expect(a).toMatch(/^aksi-[A-Za-z0-9_-]{8,123}$/);
  });

  it("keep the key of an action whose answer was lost, for the same values only", () => {
    const keys = createActionKeys();
    const first = keys.keyFor({ notaId: "N1", jumlah: 5 });
    keys.settle(lost());
    expect(keys.keyFor({ notaId: "N1", jumlah: 5 })).toBe(first);
    keys.settle(lost());
    // What the action sends changed: it is another action.
    const other = keys.keyFor({ notaId: "N1", jumlah: 6 });
    expect(other).not.toBe(first);
    expect(keys.keyFor({ notaId: "N1", jumlah: 5 })).not.toBe(first);
  });

  it.each<[string, unknown]>([
    ["a success", undefined],
    ...ERROR_KINDS.filter((k) => k !== "unanswered").map((k): [string, unknown] => [`a failure of kind ${k}`, new CallError(UNKNOWN_OUTCOME, k)]),
    ["a bare text with the words of a lost answer", UNKNOWN_OUTCOME],
    ["an Error with the words of a lost answer", new Error(UNKNOWN_OUTCOME)],
  ])("start a new action after %s", (_what, outcome) => {
    const keys = createActionKeys();
    const first = keys.keyFor({ a: 1 });
    keys.settle(outcome);
    expect(keys.keyFor({ a: 1 })).not.toBe(first);
  });

  it("count a file by its name, size, type and time", () => {
    const keys = createActionKeys();
    const file = (name: string, text: string) => new File([text], name, { type: "image/png", lastModified: 1 });
    const first = keys.keyFor({ bukti: file("a.png", "xy") });
    keys.settle(lost());
    expect(keys.keyFor({ bukti: file("a.png", "zz") })).toBe(first);
    keys.settle(lost());
    expect(keys.keyFor({ bukti: file("b.png", "zz") })).not.toBe(first);
  });

  it("tell a lost answer by its kind and in its own words", () => {
    expect(isUnknownOutcome(lost())).toBe(true);
    expect(isUnknownOutcome(new CallError("Koneksi ke server gagal", "transport"))).toBe(false);
    const ordinary = () => "Gagal menyimpan";
    expect(writeFailureText(lost(), ordinary)).toBe(UNKNOWN_OUTCOME);
    expect(writeFailureText(new CallError("", "unanswered"), ordinary)).toBe(UNKNOWN_OUTCOME);
    expect(writeFailureText(new CallError("Saldo kurang", "refused"), ordinary)).toBe("Gagal menyimpan");
  });
});
