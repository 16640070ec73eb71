import { CheckIcon, InfoIcon, Loader2Icon, PencilIcon, PlusIcon, ShieldIcon, XIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader } from "@/components/ui/card";
import { ConfirmDeleteDialog } from "@/components/list/confirm-dialog";
import { InfoPopover } from "@/components/ui/composites";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/small";
import { menuPermissionGroups } from "@/lib/rights";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { usePermissions } from "../api/permission-service";
import { rolePermissions, useRoleMutations, useRolesQuery, type Role, type RoleValues } from "../api/role-service";
import { matrixGroups, tabValue, toggleAction, type Permission } from "../lib/matrix";
import { RoleFormDialog } from "./role-form-dialog";

function PermissionRow({ p, busy, onToggle }: { p: Permission; busy: boolean; onToggle: (p: Permission) => void }) {
  // The label and tint show the server's mark; the action is decided by the role's own list.
  const assigned = p.isAssigned === true;
  return (
    <div className={cn("flex items-center justify-between gap-3 rounded-md border px-3 py-2", assigned && "border-primary/30 bg-primary/5")} data-testid="permission-row">
      <div className="min-w-0">
        <div className="text-sm font-medium">{p.name}</div>
        <div className="font-mono text-xs text-muted-foreground">{p.slug}</div>
      </div>
      <Button size="sm" variant={assigned ? "destructive" : "outline"} disabled={busy} onClick={() => onToggle(p)}>
        {assigned ? <XIcon /> : <CheckIcon />}
        {assigned ? "Cabut" : "Assign"}
      </Button>
    </div>
  );
}

export function RolePermissionPage() {
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<Role | null>(null);
  const roles = useRolesQuery({ withPermissions: true, limit: 100 });
  const list = roles.data?.data;
  const selected = useMemo(() => list?.find((r) => r.id === selectedId) ?? null, [list, selectedId]);
  const catalogue = usePermissions({ limit: 1000, isActive: true, roleId: selected?.id });
  const groups = useMemo(() => matrixGroups(catalogue.data?.data ?? [], menuPermissionGroups), [catalogue.data]);
  const m = useRoleMutations();
  const busy = m.assignPermissionMutation.isPending || m.removePermissionMutation.isPending;
  const own = rolePermissions(selected);
  const activeCount = own.length;

  const myRoles = useAuthStore((s) => s.user?.roles);
  // A right taken from one's own role is taken from oneself: that asks first.
  const [ownRevoke, setOwnRevoke] = useState<Permission | null>(null);

  const toggle = (p: Permission) => {
    if (!selected) return;
    const vars = { roleId: selected.id, permissionId: p.id };
    if (toggleAction(own, p) === "assign") m.assignPermissionMutation.mutate(vars);
    else if (myRoles?.includes(selected.slug)) setOwnRevoke(p);
    else m.removePermissionMutation.mutate(vars);
  };
  const confirmOwnRevoke = () => {
    if (selected && ownRevoke) m.removePermissionMutation.mutate({ roleId: selected.id, permissionId: ownRevoke.id });
    setOwnRevoke(null);
  };
  const openDialog = (role: Role | null) => {
    setEditing(role);
    setDialogOpen(true);
  };
  const submit = (values: RoleValues) =>
    editing ? m.updateMutation.mutateAsync({ id: editing.id, data: values }) : m.createMutation.mutateAsync(values);

  if (roles.isLoading || (catalogue.isLoading && !catalogue.data)) {
    return (
      <div className="flex h-[60vh] items-center justify-center">
        <Loader2Icon className="size-8 animate-spin text-muted-foreground" />
      </div>
    );
  }

  return (
    <div className="space-y-4 p-6">
      <div className="flex items-start gap-2 rounded-lg border border-dashed p-3 text-sm text-muted-foreground">
        <InfoIcon className="mt-0.5 size-4 shrink-0" />
        <p>
          Pilih role di kiri, lalu <strong>Assign/Cabut</strong> permission per menu di tab kanan. Role bertanda{" "}
          <Badge variant="secondary" className="px-1.5 py-0 text-[10px]">System</Badge> tidak bisa diubah strukturnya — hanya permission-nya. Perubahan
          tersimpan otomatis dan berlaku saat user login berikutnya.
        </p>
      </div>
      <Card className="flex h-[calc(100vh-14rem)] flex-col">
        <CardHeader className="flex flex-row items-start justify-between gap-3 border-b">
          <div className="flex items-start gap-2">
            <ShieldIcon className="mt-1 size-5 text-primary" />
            <div>
              <div className="flex items-center gap-1">
                <h1 className="text-xl font-semibold">Role & Permission</h1>
                <InfoPopover
                  title="Tentang Role & Permission"
                  sections={[
                    { label: "Apa ini", body: "Mengatur izin akses per menu untuk tiap role/jabatan. Menentukan menu apa yang bisa dibuka masing-masing role." },
                    { label: "Cara pakai", body: "Pilih role, centang/hapus centang menu yang boleh diakses, lalu simpan." },
                    { label: "Tips", body: "User dipasang ke role di menu User. Ubah izin di sini akan berlaku ke semua user dengan role itu." },
                  ]}
                />
              </div>
              <p className="text-sm text-muted-foreground">Kelola akses per menu</p>
            </div>
          </div>
          <Button onClick={() => openDialog(null)}>
            <PlusIcon />
            Tambah Role
          </Button>
        </CardHeader>
        <CardContent className="grid min-h-0 flex-1 gap-4 pt-4 lg:grid-cols-[280px_1fr]">
          <div className="min-h-0 space-y-2 overflow-y-auto" data-testid="role-list">
            <div className="text-xs font-semibold uppercase text-muted-foreground">Roles</div>
            {(list ?? []).map((r) => (
              <div
                key={r.id}
                role="button"
                tabIndex={0}
                data-testid="role-item"
                onClick={() => setSelectedId(r.id)}
                onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && setSelectedId(r.id)}
                className={cn("cursor-pointer rounded-md border p-3 text-left hover:bg-accent/50", selected?.id === r.id && "border-primary bg-primary/5")}
              >
                <div className="flex items-center justify-between gap-2">
                  <div className="flex min-w-0 items-center gap-1.5">
                    <span className="truncate font-medium">{r.name}</span>
                    {r.isSystem && <Badge variant="secondary" className="px-1.5 py-0 text-[10px]">System</Badge>}
                  </div>
                  {!r.isSystem && (
                    <Button
                      variant="ghost"
                      size="icon"
                      className="size-7"
                      aria-label={`Edit ${r.name}`}
                      onClick={(e) => {
                        e.stopPropagation();
                        openDialog(r);
                      }}
                    >
                      <PencilIcon />
                    </Button>
                  )}
                </div>
                <p className="line-clamp-2 text-xs text-muted-foreground">{r.description || "—"}</p>
                <code className="text-[11px] text-muted-foreground">/{r.slug}</code>
              </div>
            ))}
          </div>
          <div className="min-h-0 overflow-y-auto">
            {!selected ? (
              <div className="flex h-full flex-col items-center justify-center gap-3 text-muted-foreground">
                <ShieldIcon className="size-16 opacity-30" />
                <p>Pilih role di kiri untuk mengatur permission</p>
              </div>
            ) : (
              <div className="space-y-3">
                <div className="flex items-center gap-2">
                  <Badge>{selected.name}</Badge>
                  <span className="text-sm text-muted-foreground" data-testid="active-count">
                    {activeCount} permission aktif
                  </span>
                  {catalogue.isFetching && <Loader2Icon className="size-4 animate-spin text-muted-foreground" />}
                </div>
                {groups.length > 0 && (
                  <Tabs defaultValue={tabValue(groups[0]?.menuLabel ?? "Master Data")}>
                    <TabsList className="h-auto flex-wrap">
                      {groups.map((g) => (
                        <TabsTrigger key={g.menuLabel} value={tabValue(g.menuLabel)}>
                          {g.menuLabel} ({g.permissions.length})
                        </TabsTrigger>
                      ))}
                    </TabsList>
                    {groups.map((g) => (
                      <TabsContent key={g.menuLabel} value={tabValue(g.menuLabel)} className="space-y-2">
                        <div>
                          <h3 className="font-medium">{g.menuLabel}</h3>
                          {g.description && <p className="text-xs text-muted-foreground">{g.description}</p>}
                        </div>
                        {g.permissions.map((p) => (
                          <PermissionRow key={p.id} p={p} busy={busy} onToggle={toggle} />
                        ))}
                      </TabsContent>
                    ))}
                  </Tabs>
                )}
              </div>
            )}
          </div>
        </CardContent>
      </Card>
      {dialogOpen && (
        <RoleFormDialog
          key={editing?.id ?? "new"}
          open={dialogOpen}
          onOpenChange={(o) => {
            setDialogOpen(o);
            if (!o) setEditing(null);
          }}
          role={editing}
          onSubmit={submit}
          isLoading={m.createMutation.isPending || m.updateMutation.isPending}
        />
      )}
      <ConfirmDeleteDialog
        open={ownRevoke !== null}
        title="Cabut izin dari role Anda sendiri?"
        description={`Anda memegang role ${selected?.name ?? ""}. Mencabut ${ownRevoke?.slug ?? ""} juga mengambil izin itu dari akun Anda.`}
        isPending={m.removePermissionMutation.isPending}
        confirmLabel="Cabut"
        onConfirm={confirmOwnRevoke}
        onCancel={() => setOwnRevoke(null)}
      />
    </div>
  );
}
