import { zodResolver } from "@hookform/resolvers/zod";
import { useForm, type UseFormReturn } from "react-hook-form";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Form, FormControl, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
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
  roles,
  value,
  onChange,
  disabled,
}: {
  roles: readonly RoleOption[];
  value: string[];
  onChange: (ids: string[]) => void;
  disabled?: boolean;
}) {
  if (roles.length === 0) return <p className="text-sm text-muted-foreground">Tidak ada role tersedia</p>;
  return (
    <div className="space-y-1">
      <div className="max-h-[200px] space-y-2 overflow-y-auto rounded-md border p-3" data-testid="role-checklist">
        {roles.map((r) => (
          <label key={r.id} className="flex items-start gap-2 text-sm">
            <Checkbox
              checked={value.includes(r.id)}
              disabled={disabled}
              aria-label={r.name}
              onCheckedChange={(c) => onChange(c === true ? [...value, r.id] : value.filter((id) => id !== r.id))}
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

function ActiveBox({ form, disabled }: { form: UseFormReturn<CreateUserValues> | UseFormReturn<UpdateUserValues>; disabled?: boolean }) {
  const f = form as UseFormReturn<UpdateUserValues>;
  return (
    <FormField
      control={f.control}
      name="isActive"
      render={({ field }) => (
        <FormItem className="flex items-center gap-2">
          <FormControl>
            <Checkbox checked={field.value === true} disabled={disabled} onCheckedChange={(c) => field.onChange(c === true)} />
          </FormControl>
          <FormLabel className="!mt-0">Aktif</FormLabel>
        </FormItem>
      )}
    />
  );
}

function CreateForm({ roles, onDone, onCancel }: { roles: readonly RoleOption[]; onDone: () => void; onCancel: () => void }) {
  const fallback = defaultRoleId(roles);
  const form = useForm<CreateUserValues>({
    resolver: zodResolver(createUserSchema),
    defaultValues: { username: "", password: "", nama: "", roleIds: fallback ? [fallback] : [], isActive: true },
  });
  const { createMutation } = useUserMutations(onDone);
  return (
    <Form {...form}>
      <form className="grid gap-4" onSubmit={form.handleSubmit((v) => createMutation.mutate(v))}>
        <FormField control={form.control} name="username" render={({ field }) => (
          <FormItem><FormLabel>Username *</FormLabel><FormControl><Input placeholder="admin1" autoComplete="off" {...field} /></FormControl><FormMessage /></FormItem>
        )} />
        <FormField control={form.control} name="password" render={({ field }) => (
          <FormItem><FormLabel>Password *</FormLabel><FormControl><Input type="password" placeholder="Minimal 6 karakter" autoComplete="new-password" {...field} /></FormControl><FormMessage /></FormItem>
        )} />
        <FormField control={form.control} name="nama" render={({ field }) => (
          <FormItem><FormLabel>Nama *</FormLabel><FormControl><Input placeholder="Budi Santoso" {...field} /></FormControl><FormMessage /></FormItem>
        )} />
        <FormField control={form.control} name="roleIds" render={({ field }) => (
          <FormItem>
            <FormLabel>Role *</FormLabel>
            <RoleChecklist roles={roles.filter((r) => r.isActive !== false)} value={field.value} onChange={(ids) => form.setValue("roleIds", ids, { shouldValidate: true })} />
            <FormMessage />
          </FormItem>
        )} />
        <ActiveBox form={form} />
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>Batal</Button>
          <Button type="submit" disabled={createMutation.isPending}>Simpan</Button>
        </DialogFooter>
      </form>
    </Form>
  );
}

function EditForm({ user, roles, self, onDone, onCancel }: { user: UserRow; roles: readonly RoleOption[]; self: boolean; onDone: () => void; onCancel: () => void }) {
  const form = useForm<UpdateUserValues>({
    resolver: zodResolver(updateUserSchema),
    defaultValues: { username: user.username, nama: user.nama, isActive: user.isActive, roleIds: initialRoleIds(user, roles) },
  });
  const { updateMutation } = useUserMutations(onDone);
  const submit = (v: UpdateUserValues) => {
    // One's own roles and status are not one's own to change: they are not sent.
    const data: UpdateUserValues = self ? { username: v.username, nama: v.nama } : v;
    updateMutation.mutate({ id: user.id, data });
  };
  return (
    <Form {...form}>
      <form className="grid gap-4" onSubmit={form.handleSubmit(submit)}>
        <FormField control={form.control} name="username" render={({ field }) => (
          <FormItem><FormLabel>Username *</FormLabel><FormControl><Input placeholder="admin1" autoComplete="off" {...field} /></FormControl><FormMessage /></FormItem>
        )} />
        <FormField control={form.control} name="nama" render={({ field }) => (
          <FormItem><FormLabel>Nama *</FormLabel><FormControl><Input placeholder="Budi Santoso" {...field} /></FormControl><FormMessage /></FormItem>
        )} />
        <FormField control={form.control} name="roleIds" render={({ field }) => (
          <FormItem>
            <FormLabel>Role *</FormLabel>
            <RoleChecklist roles={roles} value={field.value ?? []} disabled={self} onChange={(ids) => form.setValue("roleIds", ids, { shouldValidate: true })} />
            {self && <p className="text-xs text-muted-foreground">Role dan status akun Anda sendiri diubah oleh administrator lain.</p>}
            <FormMessage />
          </FormItem>
        )} />
        <ActiveBox form={form} disabled={self} />
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>Batal</Button>
          <Button type="submit" disabled={updateMutation.isPending}>Update</Button>
        </DialogFooter>
      </form>
    </Form>
  );
}

/** Creates a user (`user` null) or edits one; built afresh at each opening. */
export function UserFormDialog({ user, roles, self, onClose }: { user: UserRow | null; roles: readonly RoleOption[]; self: boolean; onClose: () => void }) {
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
