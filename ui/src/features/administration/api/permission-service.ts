import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { estimatePageMeta, listFilters } from "@/lib/paging";
import { firstOrFail, nowIso } from "@/lib/records";
import { invoke } from "@/shell";
import { flattenGrouped, groupByModule, type Permission } from "../lib/matrix";

export interface PermissionsParams {
  search?: string;
  module?: string;
  isActive?: boolean;
  roleId?: string;
  page?: number;
  limit?: number;
}

function grouped(answer: unknown): Record<string, Permission[]> {
  if (Array.isArray(answer)) return groupByModule(answer as Permission[]);
  if (typeof answer === "object" && answer !== null) {
    const out: Record<string, Permission[]> = {};
    for (const [k, v] of Object.entries(answer as Record<string, unknown>)) if (Array.isArray(v)) out[k] = v as Permission[];
    return out;
  }
  return {};
}

const roleArg = (roleId: string | undefined) => (roleId ? { roleId } : {});

export const permissionService = {
  async getPermissions(params: PermissionsParams = {}) {
    const filters = listFilters({ search: params.search, module: params.module, page: params.page, limit: params.limit, isActive: params.isActive });
    const data = flattenGrouped(grouped(await invoke("get_permissions", { ...(filters ? { filters } : {}), ...roleArg(params.roleId) })));
    return { data, meta: estimatePageMeta(params.page, params.limit, data.length) };
  },
  async getPermissionsGroupedByModule(params: PermissionsParams = {}) {
    const filters = listFilters({ search: params.search, isActive: params.isActive });
    return grouped(await invoke("get_permissions", { ...(filters ? { filters } : {}), ...roleArg(params.roleId) }));
  },
  async getPermissionById(id: string): Promise<Permission> {
    return firstOrFail<Permission>(await invoke("get_permissions", { id }), "Permission");
  },
  createPermission(data: Partial<Permission>) {
    const now = nowIso();
    return invoke("save_permission", { data: { id: crypto.randomUUID(), ...data, createdAt: now, updatedAt: now } });
  },
  updatePermission(id: string, data: Partial<Permission>) {
    return invoke("save_permission", { data: { ...data, id, updatedAt: nowIso() } });
  },
  deletePermission(id: string) {
    return invoke("delete_permission", { permissionId: id });
  },
};

/** The catalogue grouped by module, each entry marked for `roleId` when one is given. */
export function usePermissions(params: PermissionsParams, options: { enabled?: boolean } = {}) {
  return useQuery({
    queryKey: ["permissions", params],
    queryFn: async () => {
      const g = await permissionService.getPermissionsGroupedByModule({ search: params.search, isActive: params.isActive, roleId: params.roleId || undefined });
      const data = flattenGrouped(g);
      return { grouped: g, data, meta: { page: 1, limit: 1000, total: data.length, totalPages: 1 } };
    },
    staleTime: 0,
    refetchOnMount: "always",
    enabled: options.enabled !== false,
    placeholderData: keepPreviousData,
  });
}
