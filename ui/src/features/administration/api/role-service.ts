import { useQuery } from "@tanstack/react-query";
import { paged, listFilters, type Paged } from "@/lib/paging";
import { firstOrFail, nowIso } from "@/lib/records";
import { useWrite } from "@/lib/use-write";
import { invoke } from "@/shell";
import { newRoleValues, type Permission } from "../lib/matrix";
import type { RoleOption } from "../lib/users";

export interface Role extends RoleOption {
  permissions?: unknown;
  _embed?: { permissions?: unknown };
}

export interface RolesParams {
  search?: string;
  isActive?: boolean;
  withPermissions?: boolean;
  page?: number;
  limit?: number;
}

export interface RoleValues {
  name: string;
  slug: string;
  description?: string;
  isActive: boolean;
}

/** A role's own permissions: `permissions`, else `_embed.permissions`, else none. */
export function rolePermissions(role: Role | null | undefined): Permission[] {
  if (!role) return [];
  if (Array.isArray(role.permissions)) return role.permissions as Permission[];
  if (Array.isArray(role._embed?.permissions)) return role._embed.permissions as Permission[];
  return [];
}

export const roleService = {
  async getRoles(params: RolesParams = {}): Promise<Paged<Role>> {
    const filters = listFilters({ search: params.search, isActive: params.isActive, withPermissions: params.withPermissions, page: params.page, limit: params.limit });
    return paged<Role>(await invoke("get_roles", filters ? { filters } : {}), params.page, params.limit);
  },
  async getRoleById(id: string): Promise<Role> {
    return firstOrFail<Role>(await invoke("get_roles", { id }), "Role");
  },
  createRole(values: RoleValues & { id?: string; isSystem?: boolean }) {
    const now = nowIso();
    return invoke("save_role", { data: { id: crypto.randomUUID(), ...values, createdAt: now, updatedAt: now } });
  },
  updateRole(id: string, values: Partial<RoleValues>) {
    return invoke("save_role", { data: { ...values, id, updatedAt: nowIso() } });
  },
  deleteRole(id: string) {
    return invoke("delete_role", { roleId: id });
  },
  assignPermissionToRole(roleId: string, permissionId: string) {
    return invoke("assign_permission_to_role", { roleId, permissionId });
  },
  removePermissionFromRole(roleId: string, permissionId: string) {
    return invoke("remove_permission_from_role", { roleId, permissionId });
  },
};

/** Read afresh whenever a screen that shows roles opens. */
export function useRolesQuery(params: RolesParams) {
  return useQuery({ queryKey: ["roles", params], queryFn: () => roleService.getRoles(params), staleTime: 0, refetchOnMount: "always" });
}

const ROLES = [["roles"]] as const;
const ROLES_AND_PERMISSIONS = [["roles"], ["permissions"]] as const;

export function useRoleMutations() {
  return {
    createMutation: useWrite({
      run: (v: RoleValues) => roleService.createRole(newRoleValues(v)),
      invalidates: ROLES,
      success: "Role berhasil ditambahkan",
      fallback: "Gagal menambahkan role",
    }),
    updateMutation: useWrite({
      run: (v: { id: string; data: Partial<RoleValues> }) => roleService.updateRole(v.id, v.data),
      invalidates: ROLES,
      success: "Role berhasil diupdate",
      fallback: "Gagal mengupdate role",
    }),
    deleteMutation: useWrite({
      run: (id: string) => roleService.deleteRole(id),
      invalidates: ROLES,
      success: "Role berhasil dihapus",
      fallback: "Gagal menghapus role",
    }),
    assignPermissionMutation: useWrite({
      run: (v: { roleId: string; permissionId: string }) => roleService.assignPermissionToRole(v.roleId, v.permissionId),
      invalidates: ROLES_AND_PERMISSIONS,
      success: "Permission berhasil di-assign ke role",
      fallback: "Gagal meng-assign permission ke role",
    }),
    removePermissionMutation: useWrite({
      run: (v: { roleId: string; permissionId: string }) => roleService.removePermissionFromRole(v.roleId, v.permissionId),
      invalidates: ROLES_AND_PERMISSIONS,
      success: "Permission berhasil dihapus dari role",
      fallback: "Gagal menghapus permission dari role",
    }),
  };
}
