import { z } from "zod";

// How the users page reads a user and a role, and what its forms accept.

export interface UserRow {
  id: string;
  username: string;
  nama: string;
  isActive: boolean;
  /** Role slugs. */
  roles: string[];
  /** The role ids, when the server names them. */
  roleIds?: string[];
}

export interface RoleOption {
  id: string;
  slug: string;
  name: string;
  description?: string | null;
  isActive?: boolean;
  isSystem?: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

/** A row of `get_users`: roles from `roles`, else from `_embed.roles` (slug texts or objects with `slug`). */
export function userRowOf(raw: unknown): UserRow {
  const r = isObject(raw) ? raw : {};
  let roles: string[];
  if (Array.isArray(r.roles)) {
    roles = texts(r.roles);
  } else {
    const embedded = isObject(r._embed) && Array.isArray(r._embed.roles) ? r._embed.roles : [];
    roles = embedded
      .map((e) => (typeof e === "string" ? e : isObject(e) && typeof e.slug === "string" ? e.slug : ""))
      .filter((s) => s !== "");
  }
  const row: UserRow = {
    id: typeof r.id === "string" ? r.id : "",
    username: typeof r.username === "string" ? r.username : "",
    nama: typeof r.nama === "string" ? r.nama : "",
    isActive: r.isActive === true,
    roles,
  };
  if (Array.isArray(r.roleIds)) row.roleIds = texts(r.roleIds);
  return row;
}

/** "kepala-gudang" → "Kepala Gudang". */
export function roleBadgeText(slug: string): string {
  return slug
    .split("-")
    .filter((w) => w !== "")
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1))
    .join(" ");
}

export function isLeadingRole(slug: string): boolean {
  return slug === "owner" || slug === "direktur";
}

/** The role a new user gets unless another is ticked: "admin", else the first active role. */
export function defaultRoleId(roles: readonly RoleOption[]): string | undefined {
  const active = roles.filter((r) => r.isActive !== false);
  return (active.find((r) => r.slug === "admin") ?? active[0])?.id;
}

/**
 * The roles an edit starts from: the user's own among the offered (active) roles, by id when the
 * server names them, else by slug. An inactive role is not offered and so not kept. Never a
 * default: saving a user without roles keeps them without.
 */
export function initialRoleIds(user: UserRow, roles: readonly RoleOption[]): string[] {
  const offered = roles.filter((r) => r.isActive !== false);
  if (user.roleIds) return user.roleIds.filter((id) => offered.some((r) => r.id === id));
  return user.roles.map((slug) => offered.find((r) => r.slug === slug)?.id).filter((id): id is string => id !== undefined);
}

export const createUserSchema = z.object({
  username: z.string().min(1, "Username harus diisi"),
  password: z.string().min(6, "Password minimal 6 karakter"),
  nama: z.string().min(1, "Nama harus diisi"),
  roleIds: z.array(z.string()).min(1, "Minimal satu role harus dipilih"),
  isActive: z.boolean(),
});
export type CreateUserValues = z.infer<typeof createUserSchema>;

export const updateUserSchema = z.object({
  username: z.string().min(1, "Username harus diisi").optional(),
  nama: z.string().min(1, "Nama harus diisi").optional(),
  roleIds: z.array(z.string()).optional(),
  isActive: z.boolean().optional(),
});
export type UpdateUserValues = z.infer<typeof updateUserSchema>;

export const resetPasswordSchema = z.object({ newPassword: z.string().min(6, "Password minimal 6 karakter") });
export type ResetPasswordValues = z.infer<typeof resetPasswordSchema>;
