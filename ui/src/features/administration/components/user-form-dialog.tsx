import { useEffect } from "react";
import { Controller } from "react-hook-form";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { useUserMutations } from "../api/user-service";
import {
  createUserSchema,
  defaultRoleId,
  initialRoleIds,
  updateUserSchema,
  type CreateUserValues,
  type RoleOption,
  type UpdateUserValues,
  type UserRow,
} from "../lib/users";

/** The role boxes: every offered role, an inactive one marked. */
function RoleChecklist({
  id,
  roles,
  value,
  onChange,
  disabled,
}: {
  id: string;
  roles: readonly RoleOption[];
  value: string[];
  onChange: (ids: string[]) => void;
  disabled?: boolean;
}) {
  if (roles.length === 0) return <p className="text-sm text-muted-foreground">Tidak ada role tersedia</p>;
  return (
    <div className="space-y-1">
      <div id={id} className="max-h-[200px] space-y-2 overflow-y-auto rounded-md border p-3" data-testid="role-checklist">
        {roles.map((r) => (
          <label key={r.id} className="flex items-start gap-2 text-sm">
            <Checkbox
              checked={value.includes(r.id)}
              disabled={disabled}
              aria-label={r.name}
              onCheckedChange={(c) => onChange(c === true ? [...value, r.id] : value.filter((v) => v !== r.id))}
            />
            <span>
              {r.name}
              {r.isActive === false && <span className="text-muted-foreground"> (nonaktif)</span>}
              {r.description && <span className="text-muted-foreground"> - {r.description}</span>}
            </span>
          </label>
        ))}
      </div>
      {value.length > 0 && <p className="text-xs text-muted-foreground">{value.length} role dipilih</p>}
    </div>
  );
}

function ActiveBox({ checked, onChange, disabled }: { checked: boolean | undefined; onChange: (on: boolean) => void; disabled?: boolean }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <Checkbox checked={checked === true} disabled={disabled} onCheckedChange={(c) => onChange(c === true)} />
      Aktif
    </label>
  );
}

// The offered roles as one text, so a form is reset only when they really change.
const rolesKey = (roles: readonly RoleOption[]) => roles.map((r) => `${r.id}:${r.isActive !== false}`).join(",");

function CreateForm({ roles, onDone, onCancel }: { roles: readonly RoleOption[]; onDone: () => void; onCancel: () => void }) {
  const defaults = (): CreateUserValues => {
    const fallback = defaultRoleId(roles);
    return { username: "", password: "", nama: "", roleIds: fallback ? [fallback] : [], isActive: true };
  };
  const form = useZodForm(createUserSchema, { defaultValues: defaults() });
  const key = rolesKey(roles);
  useEffect(() => {
    form.reset(defaults());
    // Reset when the offered roles arrive or change, as the dialog opens with what is loaded.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  const { createMutation } = useUserMutations(onDone);
  const offered = roles.filter((r) => r.isActive !== false);
  return (
    <form noValidate className="grid gap-4" onSubmit={form.handleSubmit((v) => createMutation.mutate(v))}>
      <ControlledField control={form.control} name="username" label="Username *" id="user-username">
        {(field) => <Input placeholder="admin1" autoComplete="off" {...field} />}
      </ControlledField>
      <ControlledField control={form.control} name="password" label="Password *" id="user-password">
        {(field) => <Input type="password" placeholder="Minimal 6 karakter" autoComplete="new-password" {...field} />}
      </ControlledField>
      <ControlledField control={form.control} name="nama" label="Nama *" id="user-nama">
        {(field) => <Input placeholder="Budi Santoso" {...field} />}
      </ControlledField>
      <ControlledField control={form.control} name="roleIds" label="Role *" id="user-roles">
        {(field) => (
          <RoleChecklist
            id={field.id}
            roles={offered}
            value={field.value}
            onChange={(ids) => form.setValue("roleIds", ids, { shouldValidate: true })}
          />
        )}
      </ControlledField>
      <Controller
        control={form.control}
        name="isActive"
        render={({ field }) => <ActiveBox checked={field.value} onChange={field.onChange} />}
      />
      <DialogFooter>
        <Button type="button" variant="outline" onClick={onCancel}>
          Batal
        </Button>
        <Button type="submit" disabled={createMutation.isPending}>
          Simpan
        </Button>
      </DialogFooter>
    </form>
  );
}

function EditForm({
  user,
  roles,
  self,
  onDone,
  onCancel,
}: {
  user: UserRow;
  roles: readonly RoleOption[];
  self: boolean;
  onDone: () => void;
  onCancel: () => void;
}) {
  const defaults = (): UpdateUserValues => ({ username: user.username, nama: user.nama, isActive: user.isActive, roleIds: initialRoleIds(user, roles) });
  const form = useZodForm(updateUserSchema, { defaultValues: defaults() });
  const key = rolesKey(roles);
  useEffect(() => {
    form.reset(defaults());
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, user.id]);
  const { updateMutation } = useUserMutations(onDone);
  const submit = (v: UpdateUserValues) => {
    // One's own roles and status are not one's own to change: they are not sent.
    const data: UpdateUserValues = self ? { username: v.username, nama: v.nama } : v;
    updateMutation.mutate({ id: user.id, data });
  };
  return (
    <form noValidate className="grid gap-4" onSubmit={form.handleSubmit(submit)}>
      <ControlledField control={form.control} name="username" label="Username *" id="user-username">
        {(field) => <Input placeholder="admin1" autoComplete="off" {...field} value={field.value ?? ""} />}
      </ControlledField>
      <ControlledField control={form.control} name="nama" label="Nama *" id="user-nama">
        {(field) => <Input placeholder="Budi Santoso" {...field} value={field.value ?? ""} />}
      </ControlledField>
      <ControlledField
        control={form.control}
        name="roleIds"
        label="Role *"
        id="user-roles"
        help={self ? "Role dan status akun Anda sendiri diubah oleh administrator lain." : undefined}
      >
        {(field) => (
          <RoleChecklist
            id={field.id}
            roles={roles}
            value={field.value ?? []}
            disabled={self}
            onChange={(ids) => form.setValue("roleIds", ids, { shouldValidate: true })}
          />
        )}
      </ControlledField>
      <Controller
        control={form.control}
        name="isActive"
        render={({ field }) => <ActiveBox checked={field.value} onChange={field.onChange} disabled={self} />}
      />
      <DialogFooter>
        <Button type="button" variant="outline" onClick={onCancel}>
          Batal
        </Button>
        <Button type="submit" disabled={updateMutation.isPending}>
          Update
        </Button>
      </DialogFooter>
    </form>
  );
}

/** Creates a user (`user` null) or edits one; built afresh at each opening. */
export function UserFormDialog({
  user,
  roles,
  self,
  onClose,
}: {
  user: UserRow | null;
  roles: readonly RoleOption[];
  self: boolean;
  onClose: () => void;
}) {
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[42rem]">
        <DialogHeader>
          <DialogTitle>{user ? "Edit User" : "Tambah User Baru"}</DialogTitle>
          <DialogDescription>{user ? "Ubah informasi user" : "Tambahkan user baru ke sistem"}</DialogDescription>
        </DialogHeader>
        {user ? (
          <EditForm user={user} roles={roles} self={self} onDone={onClose} onCancel={onClose} />
        ) : (
          <CreateForm roles={roles} onDone={onClose} onCancel={onClose} />
        )}
      </DialogContent>
    </Dialog>
  );
}
