import type { MenuPermissionGroup } from "@/lib/rights";

// The permission matrix: the catalogue ordered by the menus of the vocabulary.

export interface Permission {
  id: string;
  name: string;
  slug: string;
  module?: string;
  isAssigned?: boolean;
}

export interface MatrixGroup {
  menuLabel: string;
  description: string;
  permissions: Permission[];
}

export const OTHER_GROUP = "Lainnya";

/** The menus holding at least one permission of the catalogue, then "Lainnya" for the rest. */
export function matrixGroups(catalogue: readonly Permission[], menus: readonly MenuPermissionGroup[]): MatrixGroup[] {
  const bySlug = new Map<string, Permission>();
  for (const p of catalogue) bySlug.set(p.slug, p);
  const taken = new Set<string>();
  const out: MatrixGroup[] = [];
  for (const menu of menus) {
    const permissions = menu.slugs.map((s) => bySlug.get(s)).filter((p): p is Permission => p !== undefined);
    for (const p of permissions) taken.add(p.slug);
    if (permissions.length > 0) out.push({ menuLabel: menu.menuLabel, description: menu.description, permissions });
  }
  const rest = catalogue.filter((p) => !taken.has(p.slug));
  if (rest.length > 0) out.push({ menuLabel: OTHER_GROUP, description: "Permission yang tidak terikat ke menu tertentu", permissions: rest });
  return out;
}

/** A click grants or revokes by the role's own list, not by the mark, which may lag behind it. */
export function toggleAction(rolePermissions: readonly { id: string }[], permission: Permission): "assign" | "remove" {
  return rolePermissions.some((r) => r.id === permission.id) ? "remove" : "assign";
}

/** A new role is never a system role and always starts active, whatever the form's switch says. */
export function newRoleValues<T extends object>(values: T): T & { isSystem: false; isActive: true } {
  return { ...values, isSystem: false, isActive: true };
}

/** "Kas & Modal" → "kas-&-modal". */
export function tabValue(menuLabel: string): string {
  return menuLabel.replace(/\s+/g, "-").toLowerCase();
}

/** A role's slug from its name: lower case, every other run of characters one "-", none at the ends. */
export function slugFromName(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

/** The catalogue of a grouped answer as one list, groups in their key order. */
export function flattenGrouped(grouped: Record<string, Permission[]>): Permission[] {
  return Object.values(grouped).flat();
}

/** The grouped form of a list answer: by `module`, "other" for a missing or empty one. */
export function groupByModule(list: readonly Permission[]): Record<string, Permission[]> {
  const out: Record<string, Permission[]> = {};
  for (const p of list) {
    const key = p.module ? p.module : "other";
    (out[key] ??= []).push(p);
  }
  return out;
}
