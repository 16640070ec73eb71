import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { useUserMutations } from "../api/user-service";
import { resetPasswordSchema, type UserRow } from "../lib/users";

/** Built afresh at each opening, so the field starts empty. */
export function ResetPasswordDialog({ user, onClose }: { user: UserRow; onClose: () => void }) {
  const form = useZodForm(resetPasswordSchema, { defaultValues: { newPassword: "" } });
  const { resetPasswordMutation } = useUserMutations(onClose);
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()}>
      <DialogContent className="sm:max-w-[28rem]">
        <DialogHeader>
          <DialogTitle>Reset Password</DialogTitle>
          <DialogDescription>
            Reset password untuk user <strong>{user.nama}</strong> ({user.username})
          </DialogDescription>
        </DialogHeader>
        <form
          noValidate
          className="grid gap-4"
          onSubmit={form.handleSubmit((v) => resetPasswordMutation.mutate({ id: user.id, data: v }))}
        >
          <ControlledField control={form.control} name="newPassword" label="Password Baru *" id="reset-password">
            {(field) => <Input type="password" placeholder="Minimal 6 karakter" autoComplete="new-password" {...field} />}
          </ControlledField>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              Batal
            </Button>
            <Button type="submit" disabled={resetPasswordMutation.isPending}>
              Reset Password
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
