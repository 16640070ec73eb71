import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const bus = vi.hoisted(() => new Set<(e: { payload: unknown }) => void>());
vi.mock("@/shell", () => ({
  listen: async (_event: string, cb: (e: { payload: unknown }) => void) => {
    bus.add(cb);
    return () => bus.delete(cb);
  },
}));

import { onlineUserLabel, presenceList, trackPresence, useOnlineUsers, userOffline, userOnline, type OnlineUser } from "./online-users";

const budi: OnlineUser = { user_id: "u1", username: "budi", nama: "Budi" };

describe("who is online", () => {
  const sari = { user_id: "u2", username: "sari", nama: "sari" };
  it.each<[string, OnlineUser[], OnlineUser[]]>([
    ["a list replaces, a missing name taking the user name", presenceList({ users: [budi, { user_id: "u2", username: "sari", nama: null }] }), [budi, sari]],
    ["no users empties the list", presenceList({}), []],
    ["entries without an id are left out", presenceList({ users: [{ username: "x" }, "u9", null] }), []],
    ["a newcomer without names is listed by its id", userOnline([budi], { user_id: "u3" }), [budi, { user_id: "u3", username: "u3", nama: "u3" }]],
    ["a newcomer without a name takes the user name", userOnline([], { user_id: "u2", username: "sari" }), [sari]],
    ["a listed user is not added twice", userOnline([budi], { user_id: "u1", username: "other" }), [budi]],
    ["going offline removes every entry of that user", userOffline([budi, { ...budi }, sari], { user_id: "u1" }), [sari]],
    ["an unlisted user going offline changes nothing", userOffline([budi], { user_id: "u7" }), [budi]],
  ])("%s", (_name, list, expected) => {
    expect(list).toEqual(expected);
  });

  it("keeps the same list when nothing changed", () => {
    const list = [budi];
    expect(userOnline(list, { user_id: "u1" })).toBe(list);
    expect(userOffline(list, { user_id: "u2" })).toBe(list);
  });

  it("reads the user's own entry as Anda, else the name, user name or id", () => {
    expect(onlineUserLabel(budi, "u1")).toBe("Anda");
    expect(onlineUserLabel(budi, "u2")).toBe("Budi");
    expect(onlineUserLabel({ user_id: "u3", username: "sari", nama: "" }, undefined)).toBe("sari");
    expect(onlineUserLabel({ user_id: "u4", username: "", nama: "" }, undefined)).toBe("u4");
  });
});

describe("the window's presence", () => {
  it("holds the list the server sent before the header was on screen", async () => {
    trackPresence();
    await Promise.resolve();
    for (const cb of bus) cb({ payload: { type: "user:presence_list", data: { users: [budi] } } });
    const { result } = renderHook(() => useOnlineUsers());
    expect(result.current.onlineUsers).toEqual([budi]);
    act(() => {
      for (const cb of bus) cb({ payload: { type: "user:online", data: { user_id: "u2", username: "sari", nama: "Sari" } } });
    });
    expect(result.current.onlineUsers.map((u) => u.nama)).toEqual(["Budi", "Sari"]);
    expect(bus.size).toBe(1);
  });
});
