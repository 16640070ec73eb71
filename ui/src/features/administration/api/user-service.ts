import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { paged, listFilters, type Paged } from "@/lib/paging";
import { firstOrFail, nowIso } from "@/lib/records";
import { useWrite } from "@/lib/use-write";
import { invoke } from "@/shell";
import { userRowOf, type CreateUserValues, type ResetPasswordValues, type UpdateUserValues, type UserRow } from "../lib/users";

// User accounts live on the server only: every call goes straight to it.

export interface UsersParams {
  search?: string;
  role?: string;
  isActive?: boolean;
  page?: number;
  limit?: number;
}

export const userService = {
  async getUsers(params: UsersParams = {}): Promise<Paged<UserRow>> {
    const filters = listFilters({ search: params.search, isActive: params.isActive, role: params.role, page: params.page, limit: params.limit });
    const answer = await invoke("get_users", filters ? { filters } : {});
    const result = paged<unknown>(answer, params.page, params.limit);
    return { data: result.data.map(userRowOf), meta: result.meta };
  },
  async getUserById(id: string): Promise<UserRow> {
    return userRowOf(firstOrFail(await invoke("get_users", { id }), "User"));
  },
  createUser(values: CreateUserValues) {
    const now = nowIso();
    // An id of our own: the server creates the user under it (PUT), so a repeated save cannot make two.
    const data = { id: crypto.randomUUID(), username: values.username, nama: values.nama, roleIds: values.roleIds, isActive: values.isActive, password: values.password, createdAt: now, updatedAt: now };
    return invoke("save_user", { data });
  },
  updateUser(id: string, values: UpdateUserValues) {
    return invoke("save_user", { data: { ...values, id, updatedAt: nowIso() } });
  },
  deleteUser(id: string) {
    return invoke("delete_user", { userId: id });
  },
  async resetPassword(id: string, values: ResetPasswordValues): Promise<{ message: string }> {
    await invoke("save_user", { data: { id, password: values.newPassword, updatedAt: nowIso() } });
    return { message: "Password reset successfully" };
  },
};

export function useUsersQuery(params: UsersParams) {
  return useQuery({ queryKey: ["users", params], queryFn: () => userService.getUsers(params), placeholderData: keepPreviousData });
}

const USERS = [["users"]] as const;

export function useUserMutations(done?: () => void) {
  return {
    createMutation: useWrite({
      run: (v: CreateUserValues) => userService.createUser({ ...v, isActive: v.isActive ?? true }),
      invalidates: USERS,
      success: "User berhasil ditambahkan",
      fallback: "Gagal menambahkan user",
      onDone: done,
    }),
    updateMutation: useWrite({
      run: (v: { id: string; data: UpdateUserValues }) => userService.updateUser(v.id, v.data),
      invalidates: USERS,
      success: "User berhasil diupdate",
      fallback: "Gagal mengupdate user",
      onDone: done,
    }),
    deleteMutation: useWrite({
      run: (id: string) => userService.deleteUser(id),
      invalidates: USERS,
      success: "User berhasil dihapus",
      fallback: "Gagal menghapus user",
      onDone: done,
    }),
    resetPasswordMutation: useWrite({
      run: (v: { id: string; data: ResetPasswordValues }) => userService.resetPassword(v.id, v.data),
      invalidates: USERS,
      success: "Password berhasil direset",
      fallback: "Gagal reset password",
      onDone: done,
    }),
  };
}
