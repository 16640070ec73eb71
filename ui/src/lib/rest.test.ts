import { afterEach, describe, expect, it } from "vitest";
import { readRestReply, restAuthHeaders, toQueryString } from "./rest";
import { useAuthStore } from "@/stores/auth-store";

function reply(status: number, body: string): Response {
  return new Response(body, { status, headers: { "Content-Type": "application/json" } });
}

describe("readRestReply", () => {
  it.each([
    [200, '{"success":true,"data":{"a":1}}', { a: 1 }],
    [200, '{"rows":[1]}', { rows: [1] }],
    [201, '{"data":null}', null],
    [200, "", {}],
    [200, "not json", {}],
    [200, "[1,2]", [1, 2]],
  ])("status %d with %s answers its payload", async (status, body, expected) => {
    expect(await readRestReply(reply(status, body))).toEqual(expected);
  });

  it.each([
    [400, '{"error":{"message":"Periode tidak valid"},"message":"x"}', "Periode tidak valid"],
    [403, '{"message":"Akses ditolak"}', "Akses ditolak"],
    [500, "<html>oops</html>", "HTTP 500"],
    [404, "", "HTTP 404"],
    [502, '{"error":"teks"}', "HTTP 502"],
  ])("status %d with %s throws %s", async (status, body, message) => {
    await expect(readRestReply(reply(status, body))).rejects.toThrow(message);
  });
});

describe("toQueryString", () => {
  it.each([
    [undefined, ""],
    [null, ""],
    [{}, ""],
    [{ a: "", b: null, c: undefined }, ""],
    [{ periode: "2026-12", search: "a b&c" }, "?periode=2026-12&search=a+b%26c"],
    [{ z: 0, a: false, limit: 100 }, "?z=0&a=false&limit=100"],
  ])("%j → %s", (values, expected) => {
    expect(toQueryString(values)).toBe(expected);
  });
});

describe("restAuthHeaders", () => {
  afterEach(() => useAuthStore.setState({ token: null }));

  it("carries the session's bearer token", () => {
    useAuthStore.setState({ token: "abc.def" });
    expect(restAuthHeaders()).toEqual({ Authorization: "Bearer abc.def", "Content-Type": "application/json" });
  });

  // Signed in offline is no lack of right: it must never read as "Akses Ditolak".
  it.each([
    [null, "session_expired"],
    ["", "session_expired"],
    ["OFFLINE", "transport"],
  ])("without a server token (%j) refuses before anything is sent, as %s", (token, kind) => {
    useAuthStore.setState({ token });
    expect(() => restAuthHeaders()).toThrow(expect.objectContaining({ kind }));
  });
});
