import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, invokePlugin } from "@/shell";
import { CallError } from "@/shell/errors";

// A desktop shell that answers every call with `answer` and keeps what it was sent.
function fakeDesktop(answer: unknown) {
  const post = vi.fn<(message: string) => Promise<string>>(async () => JSON.stringify(answer));
  window.__CVV_SHELL__ = { label: "main", post };
  return (i: number) => JSON.parse(post.mock.calls[i]![0]) as unknown;
}

describe("invoke", () => {
  afterEach(() => {
    delete window.__CVV_SHELL__;
  });

  it("sends the command with its arguments, an empty object when it takes none", async () => {
    const sent = fakeDesktop({ ok: true, value: "device-1" });
    const id: string = await invoke("generate_device_id");
    expect(id).toBe("device-1");
    await invoke("calculate_saldo_after", { saldoSekarang: 100, debit: 5 });
    expect(sent(0)).toEqual({ cmd: "generate_device_id", args: {}, label: "main" });
    expect(sent(1)).toEqual({ cmd: "calculate_saldo_after", args: { saldoSekarang: 100, debit: 5 }, label: "main" });
  });

  it("rejects with the back end's text and kind, for table and plugin commands alike", async () => {
    fakeDesktop({ ok: false, error: "Akses ditolak", kind: "permission" });
    for (const call of [invoke("format_money", { amount: 1 }), invokePlugin("plugin:app|name")]) {
      const error = await call.catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CallError);
      expect(error).toMatchObject({ message: "Akses ditolak", kind: "permission" });
    }
  });

  it.each([
    [{ ok: false, error: "disk on fire" }, "disk on fire", "internal"],
    [{ ok: false, error: "x", kind: "no_such_kind" }, "x", "internal"],
    [{ ok: false, kind: "not_found" }, "unknown error", "not_found"],
  ])("an answer %j without a known kind is an internal failure", async (answer, message, kind) => {
    fakeDesktop(answer);
    await expect(invoke("format_money", { amount: 1 })).rejects.toMatchObject({ message, kind });
  });
});

// Never run: `npm run check` (tsc) proves that each line below is refused. A line that
// compiled would make its @ts-expect-error unused, which is itself an error.
export async function refusedAtCompileTime() {
  // @ts-expect-error a misspelt command name
  await invoke("generate_devise_id");
  // @ts-expect-error a misspelt key
  await invoke("calculate_checksum", { dat: "x" });
  // @ts-expect-error a missing required key
  await invoke("calculate_margin", { hargaKontrak: 1 });
  // @ts-expect-error no argument object although the command has required keys
  await invoke("calculate_checksum");
  // @ts-expect-error a value of the wrong type
  await invoke("calculate_checksum", { data: 1 });
  // @ts-expect-error a key the command does not take
  await invoke("generate_device_id", { force: true });
  // @ts-expect-error a key misspelt inside an argument record
  await invoke("calculate_netto", { args: { bruto: 1, gradingPersn: 2 } });
  // @ts-expect-error the answer is text, not a number
  const size: string = await invoke("get_database_size");
  // @ts-expect-error plugin commands do not go through invoke
  await invoke("plugin:app|name");
  // @ts-expect-error nor do table commands go through invokePlugin
  await invokePlugin("generate_device_id");
  return size;
}
