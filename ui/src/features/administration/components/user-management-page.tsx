import { PlusIcon, SearchIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { ListTable, type ListColumn } from "@/components/list/list-table";
import type { RowAction } from "@/components/list/row-menu";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { FilterActions, InfoPopover } from "@/components/ui/composites";
import { Input } from "@/components/ui/input";
import { SearchableSelect } from "@/components/ui/searchable-select";
import { DEFAULT_LIMIT } from "@/lib/paging";
import { useAuthStore } from "@/stores/auth-store";
import { useRolesQuery } from "../api/role-service";
import { useUserMutations, useUsersQuery } from "../api/user-service";
import { isLeadingRole, roleBadgeText, type UserRow } from "../lib/users";
import { ResetPasswordDialog } from "./reset-password-dialog";
import { UserFormDialog } from "./user-form-dialog";

function RoleBadges({ roles }: { roles: string[] }) {
  if (roles.length === 0)
    return (
      <Badge variant="outline" className="text-muted-foreground">
        No Role
      </Badge>
    );
  return (
    <div className="flex flex-wrap gap-1">
      {roles.map((r) => (
        <Badge key={r} variant={isLeadingRole(r) ? "default" : "secondary"}>
          {roleBadgeText(r)}
        </Badge>
      ))}
    </div>
  );
}

const COLUMNS: ListColumn<UserRow>[] = [
  { header: "Username", cell: (u) => <span className="font-medium">{u.username}</span> },
  { header: "Nama", cell: (u) => u.nama },
  { header: "Roles", cell: (u) => <RoleBadges roles={u.roles} /> },
  { header: "Status", cell: (u) => <Badge variant={u.isActive ? "default" : "secondary"}>{u.isActive ? "Aktif" : "Tidak Aktif"}</Badge> },
];

type Dialog = { kind: "form"; user: UserRow | null; n: number } | { kind: "reset"; user: UserRow } | { kind: "delete"; user: UserRow } | null;

export function UserManagementPage() {
  const [search, setSearch] = useState("");
  const [role, setRole] = useState<string | undefined>(undefined);
  const [status, setStatus] = useState<boolean | undefined>(undefined);
  const [page, setPage] = useState(1);
  const [dialog, setDialog] = useState<Dialog>(null);
  const me = useAuthStore((s) => s.user?.id);

  const users = useUsersQuery({ search, role, isActive: status, page, limit: DEFAULT_LIMIT });
  const activeRoles = useRolesQuery({ isActive: true, limit: 100 });
  const close = () => setDialog(null);
  const { deleteMutation } = useUserMutations(close);

  const toPageOne = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };
  const toggle = (s: boolean) => toPageOne(setStatus)(status === s ? undefined : s);
  const reset = () => {
    setSearch("");
    setRole(undefined);
    setStatus(undefined);
    setPage(1);
  };
  const actions = useMemo<RowAction<UserRow>[]>(
    () => [
      { label: "Edit", onSelect: (u) => setDialog({ kind: "form", user: u, n: Date.now() }) },
      { label: "Reset Password", onSelect: (u) => setDialog({ kind: "reset", user: u }) },
      { label: "Hapus", variant: "destructive", when: (u) => u.id !== me, onSelect: (u) => setDialog({ kind: "delete", user: u }) },
    ],
    [me],
  );

  return (
    <div className="space-y-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-1">
            <h1 className="text-2xl font-bold tracking-tight">User & Role Management</h1>
            <InfoPopover
              title="Tentang User & Role"
              align="start"
              sections={[
                { label: "Apa ini", body: "Kelola akun user dan role/jabatan mereka. Menentukan siapa bisa akses menu apa. (Owner only)" },
                { label: "Isi", body: "Daftar user beserta role-nya. Tambah user baru, ubah role, atau nonaktifkan yang tak dipakai." },
                { label: "Tips", body: "Detail izin per menu diatur di menu Role & Permissions, bukan di sini." },
              ]}
            />
          </div>
          <p className="text-sm text-muted-foreground">Kelola user dan role (Owner Only)</p>
        </div>
        <Button onClick={() => setDialog({ kind: "form", user: null, n: Date.now() })}>
          <PlusIcon />
          Tambah User
        </Button>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <SearchIcon className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Cari username atau nama..." value={search} onChange={(e) => toPageOne(setSearch)(e.target.value)} />
        </div>
        <SearchableSelect
          items={activeRoles.data?.data ?? []}
          value={role}
          onSelect={toPageOne(setRole)}
          itemKey={(r) => r.slug}
          itemLabel={(r) => r.name}
          placeholder="Pilih Role"
          searchPlaceholder="Cari role..."
          allLabel="Semua Role"
          triggerClassName="w-[150px]"
        />
        <Button size="sm" variant={status === true ? "default" : "outline"} onClick={() => toggle(true)}>
          Aktif
        </Button>
        <Button size="sm" variant={status === false ? "default" : "outline"} onClick={() => toggle(false)}>
          Tidak Aktif
        </Button>
        <FilterActions className="ml-auto" onRefresh={() => void users.refetch()} isRefreshing={users.isFetching} onReset={reset} />
      </div>
      <ListTable
        columns={COLUMNS}
        rows={users.data?.data}
        rowKey={(u) => u.id}
        isLoading={users.isLoading}
        error={users.error}
        onRetry={() => void users.refetch()}
        actions={actions}
        meta={users.data?.meta ?? { page, limit: DEFAULT_LIMIT, total: 0, totalPages: 0 }}
        onPageChange={setPage}
      />
      <p className="text-xs text-muted-foreground">
        Password tidak dapat dilihat (disimpan terenkripsi). Jika user lupa password: klik kanan pada baris → <strong>Reset Password</strong>.
      </p>
      {dialog?.kind === "form" && (
        <UserFormDialog key={dialog.n} user={dialog.user} roles={activeRoles.data?.data ?? []} self={dialog.user?.id === me} onClose={close} />
      )}
      {dialog?.kind === "reset" && <ResetPasswordDialog user={dialog.user} onClose={close} />}
      <ConfirmDeleteDialog
        open={dialog?.kind === "delete"}
        title="Hapus User?"
        description={
          dialog?.kind === "delete" ? (
            <>
              Apakah Anda yakin ingin menghapus user <strong>{dialog.user.nama}</strong> ({dialog.user.username})? Akun ini dihapus dari server; bila server tidak terjangkau, akun ditandai terhapus di komputer ini dan penghapusannya dikirim saat tersambung kembali.
            </>
          ) : null
        }
        isPending={deleteMutation.isPending}
        onConfirm={() => dialog?.kind === "delete" && deleteMutation.mutate(dialog.user.id)}
        onCancel={close}
      />
    </div>
  );
}
