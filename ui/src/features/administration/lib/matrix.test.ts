import { describe, expect, it } from "vitest";
import { menuPermissionGroups, RIGHTS } from "@/lib/rights";
import { rolePermissions } from "../api/role-service";
import { groupByModule, matrixGroups, newRoleValues, slugFromName, tabValue, toggleAction, type Permission } from "./matrix";

const p = (slug: string, module = slug.split(":")[0]): Permission => ({ id: `id-${slug}`, name: slug, slug, module });

describe("permission matrix", () => {
  it("holds the 72 keys of the vocabulary, each once", () => {
    const all = menuPermissionGroups.flatMap((g) => g.slugs);
    expect(all).toHaveLength(72);
    expect(new Set(all).size).toBe(72);
    expect(menuPermissionGroups.map((g) => g.menuLabel)).toEqual([
      "Master Data",
      "Transaksi Reflas",
      "Kas & Modal",
      "Berita Acara",
      "Buku Kas",
      "Laporan",
      "Pengaturan",
    ]);
  });

  it("orders the catalogue by menu, leaves empty menus out and lists the rest under Lainnya", () => {
    const catalogue = [p("kas:allocate"), p(RIGHTS.user.manage), p(RIGHTS.mill.update), p(RIGHTS.mill.read), p("x:y", "")];
    const groups = matrixGroups(catalogue, menuPermissionGroups);
    expect(groups.map((g) => g.menuLabel)).toEqual(["Master Data", "Pengaturan", "Lainnya"]);
    expect(groups[0]!.permissions.map((x) => x.slug)).toEqual([RIGHTS.mill.read, RIGHTS.mill.update]);
    expect(groups[2]!.permissions.map((x) => x.slug)).toEqual(["kas:allocate", "x:y"]);
    expect(groups[2]!.description).toBe("Permission yang tidak terikat ke menu tertentu");
    expect(matrixGroups([], menuPermissionGroups)).toEqual([]);
  });

  it("names tabs and slugs as the screen writes them", () => {
    expect(tabValue("Kas & Modal")).toBe("kas-&-modal");
    expect(tabValue("Master  Data")).toBe("master-data");
    expect(slugFromName("Kepala Gudang 2")).toBe("kepala-gudang-2");
    expect(slugFromName("  (Staf) Timbang!  ")).toBe("staf-timbang");
  });

  it("groups a list answer by module, an absent or empty one under other", () => {
    expect(Object.keys(groupByModule([p("a:b"), p("c:d", ""), { id: "x", name: "x", slug: "x" }]))).toEqual(["a", "other"]);
  });

  it("grants or revokes by the role's own list, whatever the mark says", () => {
    const read = { ...p(RIGHTS.mill.read), isAssigned: true };
    const update = { ...p(RIGHTS.mill.update), isAssigned: false };
    const role = { id: "r", name: "Staf", slug: "staf", isSystem: false, isActive: true, _embed: { permissions: [{ id: update.id }] } };
    const own = rolePermissions(role);
    expect(own).toHaveLength(1);
    expect(toggleAction(own, read)).toBe("assign");
    expect(toggleAction(own, update)).toBe("remove");
    expect(toggleAction([], read)).toBe("assign");
  });

  it("creates a role active and not a system role even with the switch off", () => {
    expect(newRoleValues({ name: "Staf", slug: "staf", isActive: false })).toEqual({ name: "Staf", slug: "staf", isActive: true, isSystem: false });
  });
});
