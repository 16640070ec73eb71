import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { UNKNOWN_OUTCOME } from "@/lib/action-key";
import { setApiBaseUrl } from "@/lib/errors";
import { useAuthStore } from "@/stores/auth-store";
import {
  MAX_REPLY_BYTES,
  readRestBytes,
  restFetch,
  restRead,
  restWrite,
  setAccessTokenRenewer,
} from "./rest";

// The door of the pages' server calls, against a fake fetch: what leaves, and how each way of
// failing is told.

type Call = [string, RequestInit];
let fetchMock: ReturnType<
  typeof vi.fn<(url: string, init: RequestInit) => Promise<Response>>
>;
const sent = () => fetchMock.mock.calls as Call[];
const header = (i: number, name: string) =>
  (sent()[i]![1].headers as Record<string, string>)[name];
const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status });

beforeEach(() => {
  setApiBaseUrl("http://127.0.0.1:9");
  useAuthStore.setState({ token: "lama" });
  setAccessTokenRenewer(async () => {
    useAuthStore.setState({ token: "baru" });
  });
  fetchMock = vi.fn();
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

describe("the door's writes", () => {
  it.each(["POST", "PUT", "PATCH", "DELETE"] as const)(
    "a %s carries the action's key, the same after a renewal",
    async (method) => {
      fetchMock
        .mockResolvedValueOnce(json(401, {}))
        .mockResolvedValueOnce(
          json(200, { success: true, data: { id: "t1" } }),
        );
      expect(
        await restWrite(method, "/buku-kas/mill-payments", "aksi-7", {
          jumlah: 1,
        }),
      ).toEqual({ id: "t1" });
      expect(sent().map((c) => c[1].method)).toEqual([method, method]);
      expect([
        header(0, "Idempotency-Key"),
        header(1, "Idempotency-Key"),
      ]).toEqual(["aksi-7", "aksi-7"]);
      expect([header(0, "Authorization"), header(1, "Authorization")]).toEqual([
        "Bearer lama",
        "Bearer baru",
      ]);
    },
  );

  it("a write without its action's key is not sent", async () => {
    await expect(
      restFetch("/salah-bayar/s1", { method: "DELETE" }),
    ).rejects.toMatchObject({ kind: "internal" });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("a read carries no key", async () => {
    fetchMock.mockResolvedValueOnce(json(200, { data: [1] }));
    expect(await restRead("/salah-bayar")).toEqual([1]);
    expect(header(0, "Idempotency-Key")).toBeUndefined();
  });
});

describe("the door's renewal", () => {
  it("renews once: a second 401 ends the session", async () => {
    const renew = vi.fn(async () => {
      useAuthStore.setState({ token: "baru" });
    });
    setAccessTokenRenewer(renew);
    fetchMock.mockImplementation(async () =>
      json(401, { message: "Token expired" }),
    );
    await expect(restRead("/buku-kas/dokumen")).rejects.toMatchObject({
      kind: "session_expired",
      message: "Token expired",
    });
    expect(renew).toHaveBeenCalledOnce();
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it("a renewal that fails is passed on as it came", async () => {
    setAccessTokenRenewer(async () => {
      throw "SESSION_EXPIRED";
    });
    fetchMock.mockResolvedValueOnce(json(401, {}));
    await expect(restRead("/x")).rejects.toBe("SESSION_EXPIRED");
    expect(fetchMock).toHaveBeenCalledOnce();
  });
});

describe("the door follows no redirect", () => {
  it.each([301, 302, 307, 308])(
    "a %i is refused, its target never asked",
    async (status) => {
      fetchMock.mockResolvedValueOnce(
        new Response(null, {
          status,
          headers: { Location: "http://elsewhere.test/steal" },
        }),
      );
      await expect(restRead("/x")).rejects.toMatchObject({
        kind: "http_status",
      });
      expect(fetchMock).toHaveBeenCalledOnce();
      expect(sent()[0]![1].redirect).toBe("manual");
    },
  );
});

describe("the door bounds the reply", () => {
  it("a declared length over the bound is refused unread", async () => {
    fetchMock.mockResolvedValueOnce(
      new Response("{}", {
        status: 200,
        headers: { "Content-Length": String(MAX_REPLY_BYTES + 1) },
      }),
    );
    await expect(restRead("/x")).rejects.toMatchObject({
      kind: "http_status",
      message: "Jawaban server terlalu besar (maks 16 MB)",
    });
  });

  it("a streamed body over the bound is cut off", async () => {
    const chunk = new Uint8Array(1024 * 1024).fill(0x20);
    let pulled = 0;
    const stream = new ReadableStream<Uint8Array>({
      pull(c) {
        pulled += 1;
        c.enqueue(chunk);
      },
    });
    fetchMock.mockResolvedValueOnce(new Response(stream, { status: 200 }));
    await expect(restRead("/x")).rejects.toMatchObject({
      message: "Jawaban server terlalu besar (maks 16 MB)",
    });
    expect(pulled).toBeLessThan(20);
  });

  it("a file is bounded by its own limit", async () => {
    fetchMock.mockResolvedValueOnce(
      new Response(new Uint8Array(11), {
        status: 200,
        headers: { "Content-Type": "image/png" },
      }),
    );
    await expect(
      readRestBytes(await restFetch("/uploads/a.png"), 10),
    ).rejects.toMatchObject({ kind: "http_status" });
    fetchMock.mockResolvedValueOnce(
      new Response(new Uint8Array(10), {
        status: 200,
        headers: { "Content-Type": "image/png" },
      }),
    );
    expect(
      await readRestBytes(await restFetch("/uploads/a.png"), 10),
    ).toMatchObject({ type: "image/png" });
  });
});

describe("the door's failures by kind", () => {
  const offline = () => Promise.reject(new TypeError("Failed to fetch"));
  it.each([
    ["transport", "GET", offline, "Koneksi ke server gagal"],
    ["unanswered", "POST", offline, UNKNOWN_OUTCOME],
    ["unanswered", "DELETE", offline, UNKNOWN_OUTCOME],
    [
      "permission",
      "GET",
      () =>
        json(403, {
          error: { message: "Tidak memiliki akses: buku-kas:update" },
        }),
      "Tidak memiliki akses: buku-kas:update",
    ],
    ["not_found", "GET", () => json(404, {}), "HTTP 404"],
    [
      "conflict",
      "PATCH",
      () =>
        json(409, {
          error: {
            message: "Server has a newer version",
            details: { serverData: {} },
          },
        }),
      "Server has a newer version",
    ],
    [
      "refused",
      "POST",
      () => json(409, { error: { message: "BA already has an invoice" } }),
      "BA already has an invoice",
    ],
    [
      "conflict",
      "DELETE",
      () => json(410, { message: "Record deleted" }),
      "Record deleted",
    ],
    [
      "refused",
      "POST",
      () => json(400, { error: { message: "Jumlah harus lebih dari 0" } }),
      "Jumlah harus lebih dari 0",
    ],
    [
      "refused",
      "POST",
      () => json(200, { success: false, message: "Pool tidak cukup" }),
      "Pool tidak cukup",
    ],
    [
      "http_status",
      "GET",
      () => new Response("<html>", { status: 502 }),
      "HTTP 502",
    ],
  ] as const)("%s: a %s failing so", async (kind, method, reply, message) => {
    fetchMock.mockImplementationOnce(async () => reply());
    const call =
      method === "GET" ? restRead("/x") : restWrite(method, "/x", "aksi-1");
    await expect(call).rejects.toMatchObject({
      name: "CallError",
      kind,
      message,
    });
  });

  it("a write's answer lost while it is read is an unknown outcome; a read's is a transport failure", async () => {
    const broken = () =>
      new Response(
        new ReadableStream({
          pull(c) {
            c.error(new TypeError("network error"));
          },
        }),
        { status: 200 },
      );
    fetchMock.mockImplementationOnce(async () => broken());
    await expect(restWrite("POST", "/x", "aksi-1")).rejects.toMatchObject({
      kind: "unanswered",
      message: UNKNOWN_OUTCOME,
    });
    fetchMock.mockImplementationOnce(async () => broken());
    await expect(restRead("/x")).rejects.toMatchObject({ kind: "transport" });
  });

  it.each([
    ["OFFLINE", "transport"],
    [null, "session_expired"],
  ])("with the token %j nothing is sent (%s)", async (token, kind) => {
    useAuthStore.setState({ token });
    await expect(restWrite("POST", "/x", "aksi-1")).rejects.toMatchObject({
      kind,
    });
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
