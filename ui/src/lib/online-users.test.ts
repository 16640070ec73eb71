import { describe, expect, it } from "vitest";
import { onlineUserLabel, presenceList, userOffline, userOnline, type OnlineUser } from "./online-users";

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
