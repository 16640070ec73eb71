import { afterEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "@/stores/auth-store";
import { restFetch, setAccessTokenRenewer } from "./rest";

setAccessTokenRenewer(async () => {
  useAuthStore.getState().setToken("baru");
});

const bearer = (init: RequestInit | undefined) => (init?.headers as Record<string, string>).Authorization;

describe("restFetch", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [401, ["Bearer lama", "Bearer baru"], 200],
    [403, ["Bearer lama"], 403],
  ])("a %i is renewed and sent again only when it is a 401", async (status, sent, final) => {
    useAuthStore.getState().setToken("lama");
    const fetchMock = vi.fn().mockResolvedValueOnce(new Response("", { status })).mockResolvedValueOnce(new Response("{}", { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    const reply = await restFetch("/buku-kas/dokumen");
    expect(reply.status).toBe(final);
    expect(fetchMock.mock.calls.map((c) => bearer(c[1]))).toEqual(sent);
    expect((fetchMock.mock.calls[0]?.[1] as RequestInit).redirect).toBe("manual");
  });
});
