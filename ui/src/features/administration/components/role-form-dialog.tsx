import { WifiIcon, WifiOffIcon } from "lucide-react";
import { Controller } from "react-hook-form";
import { z } from "zod";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { cn } from "@/lib/utils";
import { useNetworkStatus } from "@/lib/network-status";
import type { Role, RoleValues } from "../api/role-service";
import { slugFromName } from "../lib/matrix";

const roleSchema = z.object({
  name: z.string().min(1, "Role name is required").min(2, "Role name must be at least 2 characters"),
  slug: z
    .string()
    .min(1, "Role slug is required")
    .regex(/^[a-z0-9-]+$/, "Slug must contain only lowercase letters, numbers, and hyphens"),
  description: z.string(),
  isActive: z.boolean(),
});
type RoleFormValues = z.infer<typeof roleSchema>;

/** Creates a role (`role` absent) or edits one; `onSubmit` resolves when it is saved. */
export function RoleFormDialog({
  open,
  onOpenChange,
  role,
  onSubmit,
  isLoading,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  role?: Role | null;
  onSubmit: (values: RoleValues) => Promise<unknown>;
  isLoading: boolean;
}) {
  const editing = !!role;
  const online = useNetworkStatus().isOnline;
  const form = useZodForm(roleSchema, {
    defaultValues: role
      ? { name: role.name, slug: role.slug, description: role.description ?? "", isActive: role.isActive !== false }
      : { name: "", slug: "", description: "", isActive: true },
  });
  const submit = async (v: RoleFormValues) => {
    const values: RoleValues = { name: v.name, slug: v.slug, isActive: v.isActive };
    if (v.description !== "") values.description = v.description;
    try {
      await onSubmit(values);
      onOpenChange(false);
    } catch {
      // The notice is the mutation's; the dialog keeps its values.
    }
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-[500px]">
        <DialogHeader>
          <DialogTitle>{editing ? "Edit Role" : "Add New Role"}</DialogTitle>
          <DialogDescription>
            {editing
              ? "Update role information. Changes will be saved to server if online, or queued for sync if offline."
              : "Create a new role. It will be saved to server if online, or queued for sync if offline."}
          </DialogDescription>
        </DialogHeader>
        <div
          className={cn(
            "flex items-center gap-2 rounded-md px-3 py-2 text-sm",
            online ? "bg-green-50 text-green-800 dark:bg-green-950 dark:text-green-200" : "bg-orange-50 text-orange-800 dark:bg-orange-950 dark:text-orange-200",
          )}
        >
          {online ? <WifiIcon className="size-4" /> : <WifiOffIcon className="size-4" />}
          {online ? "Online - Changes will sync immediately" : "Offline - Changes will be queued for sync"}
        </div>
        <form noValidate className="grid gap-4" onSubmit={form.handleSubmit(submit)}>
          <ControlledField
            control={form.control}
            name="name"
            label="Role Name *"
            id="role-name"
            help={'Display name for the role (e.g., "Manager", "Staff")'}
          >
            {(field) => (
              <Input
                placeholder="e.g., Manager, Staff"
                {...field}
                onChange={(e) => {
                  field.onChange(e);
                  if (!editing) form.setValue("slug", slugFromName(e.target.value), { shouldValidate: form.formState.isSubmitted });
                }}
              />
            )}
          </ControlledField>
          <ControlledField
            control={form.control}
            name="slug"
            label="Slug *"
            id="role-slug"
            help={`Unique identifier (lowercase, no spaces).${editing ? " Cannot be changed after creation." : ""}`}
          >
            {(field) => (
              <Input placeholder="e.g., manager, staff" disabled={editing} className={cn(editing && "text-muted-foreground")} {...field} />
            )}
          </ControlledField>
          <ControlledField
            control={form.control}
            name="description"
            label="Description"
            id="role-description"
            help="Optional description of what this role is for."
          >
            {(field) => <Textarea rows={3} placeholder="Optional description of the role's purpose..." {...field} />}
          </ControlledField>
          <Controller
            control={form.control}
            name="isActive"
            render={({ field }) => (
              <div className="flex items-center justify-between gap-3 rounded-md border p-3">
                <div className="grid gap-1">
                  <Label htmlFor="role-active">Active Status</Label>
                  <p className="text-xs text-muted-foreground">Inactive roles cannot be assigned to users</p>
                </div>
                <button
                  id="role-active"
                  type="button"
                  role="switch"
                  aria-checked={field.value}
                  aria-label="Active Status"
                  onClick={() => field.onChange(!field.value)}
                  className={cn("relative h-5 w-9 shrink-0 rounded-full transition-colors", field.value ? "bg-primary" : "bg-input")}
                >
                  <span
                    className={cn(
                      "absolute top-0.5 left-0.5 size-4 rounded-full bg-background shadow transition-transform",
                      field.value && "translate-x-4",
                    )}
                  />
                </button>
              </div>
            )}
          />
          <DialogFooter>
            <Button type="button" variant="outline" disabled={isLoading} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="submit" disabled={isLoading}>
              {isLoading ? "Saving..." : editing ? "Update Role" : "Create Role"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
