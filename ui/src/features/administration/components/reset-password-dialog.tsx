import { zodResolver } from "@hookform/resolvers/zod";
import { useForm } from "react-hook-form";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Form, FormControl, FormField, FormItem, FormLabel, FormMessage } from "@/components/ui/form";
import { Input } from "@/components/ui/input";
import { useUserMutations } from "../api/user-service";
import { resetPasswordSchema, type ResetPasswordValues, type UserRow } from "../lib/users";

export function ResetPasswordDialog({ user, onClose }: { user: UserRow; onClose: () => void }) {
  const form = useForm<ResetPasswordValues>({ resolver: zodResolver(resetPasswordSchema), defaultValues: { newPassword: "" } });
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
        <Form {...form}>
          <form className="grid gap-4" onSubmit={form.handleSubmit((v) => resetPasswordMutation.mutate({ id: user.id, data: v }))}>
            <FormField control={form.control} name="newPassword" render={({ field }) => (
              <FormItem><FormLabel>Password Baru *</FormLabel><FormControl><Input type="password" placeholder="Minimal 6 karakter" autoComplete="new-password" {...field} /></FormControl><FormMessage /></FormItem>
            )} />
            <DialogFooter>
              <Button type="button" variant="outline" onClick={onClose}>Batal</Button>
              <Button type="submit" disabled={resetPasswordMutation.isPending}>Reset Password</Button>
            </DialogFooter>
          </form>
        </Form>
      </DialogContent>
    </Dialog>
  );
}
