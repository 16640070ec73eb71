import { describe, expect, it } from "vitest";
import { estimatePageMeta } from "@/lib/paging";
import { createUserSchema, defaultRoleId, initialRoleIds, resetPasswordSchema, roleBadgeText, updateUserSchema, userRowOf, type RoleOption } from "./users";

const roles: RoleOption[] = [
  { id: "r-owner", slug: "owner", name: "Owner", isActive: true },
  { id: "r-admin", slug: "admin", name: "Admin", isActive: true },
  { id: "r-old", slug: "gudang-lama", name: "Gudang Lama", isActive: false },
];

describe("users page rules", () => {
  it("estimates the pages of a list that answers rows without totals", () => {
    const cases: [number, number, number, { total: number; totalPages: number }][] = [
      [1, 10, 10, { total: 11, totalPages: 2 }],
      [2, 10, 0, { total: 10, totalPages: 1 }],
      [1, 10, 3, { total: 3, totalPages: 1 }],
      [1, 10, 0, { total: 0, totalPages: 0 }],
    ];
    for (const [page, limit, n, want] of cases) expect(estimatePageMeta(page, limit, n)).toMatchObject({ page, limit, ...want });
  });

  it("writes a role's badge from its slug", () => {
    expect(roleBadgeText("kepala-gudang")).toBe("Kepala Gudang");
    expect(roleBadgeText("admin")).toBe("Admin");
    expect(roleBadgeText("a--b")).toBe("A B");
  });

  it("reads the roles of a row from roles, else from _embed.roles", () => {
    expect(userRowOf({ id: "u", _embed: { roles: [{ slug: "admin" }, "kepala-gudang", { name: "x" }, ""] } }).roles).toEqual(["admin", "kepala-gudang"]);
    expect(userRowOf({ id: "u", roles: ["owner", 3] }).roles).toEqual(["owner"]);
    expect(userRowOf({ id: "u" }).roles).toEqual([]);
  });

  it("starts an edit from the user's own active roles, never an inactive one, never a default", () => {
    expect(initialRoleIds(userRowOf({ id: "u", roles: [] }), roles)).toEqual([]);
    expect(initialRoleIds(userRowOf({ id: "u", roles: ["gudang-lama", "owner"] }), roles)).toEqual(["r-owner"]);
    expect(initialRoleIds(userRowOf({ id: "u", roles: ["admin"], roleIds: ["r-old", "r-admin"] }), roles)).toEqual(["r-admin"]);
    // A new user gets "admin" unless another is ticked, never an inactive role.
    expect(defaultRoleId(roles)).toBe("r-admin");
    expect(defaultRoleId([roles[2]!])).toBeUndefined();
  });

  it("asks a new user for a role and a password of six characters, an edit for neither", () => {
    const base = { username: "a", password: "123456", nama: "A", roleIds: ["r"], isActive: true };
    expect(createUserSchema.safeParse(base).success).toBe(true);
    expect(createUserSchema.safeParse({ ...base, roleIds: [] }).error?.issues[0]?.message).toBe("Minimal satu role harus dipilih");
    expect(createUserSchema.safeParse({ ...base, password: "12345" }).error?.issues[0]?.message).toBe("Password minimal 6 karakter");
    expect(updateUserSchema.safeParse({ roleIds: [] }).success).toBe(true);
    expect(resetPasswordSchema.safeParse({ newPassword: "12345" }).success).toBe(false);
  });
});
