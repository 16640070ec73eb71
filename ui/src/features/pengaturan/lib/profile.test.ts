import { describe, expect, it } from "vitest";
import { groupPermissions, initialsOf, moduleOf } from "./profile";

describe("the profile's avatar and modules", () => {
  it.each([
    ["Pemilik Usaha", "owner", "PU"],
    ["  budi   santoso  wijaya ", "b", "BW"],
    ["Budi", "b", "B"],
    ["", "owner", "O"],
    ["", "", "?"],
  ])("initials of %j / %j are %j", (nama, username, want) => {
    expect(initialsOf(nama, username)).toBe(want);
  });

  it.each([
    ["kas:allocate", "kas"],
    [":x", "lainnya"],
    ["dashboard", "dashboard"],
  ])("%j belongs to module %j", (key, want) => {
    expect(moduleOf(key)).toBe(want);
  });

  it("groups by module, narrows by the trimmed lower-cased term and drops empty modules", () => {
    const keys = ["nota:read", "kas:b", "kas:a", "user:manage"];
    expect(groupPermissions(keys).map((m) => [m.name, m.keys])).toEqual([
      ["kas", ["kas:a", "kas:b"]],
      ["nota", ["nota:read"]],
      ["user", ["user:manage"]],
    ]);
    expect(groupPermissions(keys, "  KAS:A ").map((m) => m.keys)).toEqual([["kas:a"]]);
    expect(groupPermissions(keys, "   ").flatMap((m) => m.keys)).toHaveLength(4);
  });
});
