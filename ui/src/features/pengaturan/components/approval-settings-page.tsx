import { InfoIcon, SaveIcon } from "lucide-react";
import { useEffect } from "react";
import { useWatch } from "react-hook-form";
import { z } from "zod";
import { AccessDeniedDialog } from "@/components/permission/access-denied-dialog";
import { PermissionGuard } from "@/components/permission/permission-guard";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Input } from "@/components/ui/input";
import { RIGHTS } from "@/lib/rights";
import { useAuthStore } from "@/stores/auth-store";
import { useApprovalSettingsQuery } from "../api/queries";
import { usePengaturanMutations } from "../hooks/use-pengaturan-mutations";
import { SettingsHeading, SettingsSkeleton } from "./settings-page-frame";

const schema = z.object({
  requiredApprovals: z.number().int("Harus bilangan bulat").min(1, "Minimal 1 admin").max(10, "Maksimal 10 admin"),
});

/** The typed text as a whole number; 0 when it does not start with one. */
function wholeNumber(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? 0 : n;
}

export function ApprovalSettingsPage() {
  const query = useApprovalSettingsQuery();
  if (query.isLoading) return <SettingsSkeleton />;
  if (query.isError)
    return (
      <div className="p-6">
        <Alert variant="destructive">
          <AlertDescription>Gagal memuat pengaturan approval. Silakan refresh halaman.</AlertDescription>
        </Alert>
      </div>
    );
  return (
    <PermissionGuard
      permission={RIGHTS.user.manage}
      showFallback
      fallback={<AccessDeniedDialog message={'Anda tidak memiliki permission untuk mengakses halaman "Pengaturan Approval".'} />}
    >
      <ApprovalForm loaded={query.data?.requiredApprovals} />
    </PermissionGuard>
  );
}

function ApprovalForm({ loaded }: { loaded: number | undefined }) {
  const userId = useAuthStore((s) => s.user?.id ?? "");
  const { updateApprovalSettingsMutation: save } = usePengaturanMutations();
  const form = useZodForm(schema, {
    defaultValues: { requiredApprovals: loaded ?? 2 },
  });
  useEffect(() => {
    if (loaded !== undefined) form.reset({ requiredApprovals: loaded });
  }, [loaded, form]);
  const current = useWatch({
    control: form.control,
    name: "requiredApprovals",
  });

  return (
    <div className="space-y-6 p-6">
      <SettingsHeading
        title="Pengaturan Approval"
        subtitle="Konfigurasi pengaturan approval untuk nota"
        info={
          <InfoPopover
            title="Tentang Pengaturan Approval"
            align="start"
            sections={[
              {
                label: "Apa ini",
                body: "Mengatur alur approval nota: apakah nota perlu diverifikasi dulu dan siapa yang berwenang.",
              },
              {
                label: "Isi",
                body: "Konfigurasi approval yang berlaku untuk seluruh nota baru.",
              },
              {
                label: "Tips",
                body: "Perubahan di sini memengaruhi apakah nota baru langsung final atau masuk antrean Approval Nota.",
              },
            ]}
          />
        }
      />
      <Card>
        <CardHeader>
          <CardTitle>Pengaturan Approval Nota</CardTitle>
          <CardDescription>Atur jumlah minimal admin yang harus melakukan approval untuk nota sebelum bisa dibayar</CardDescription>
        </CardHeader>
        <CardContent>
          <form
            noValidate
            className="space-y-6"
            onSubmit={form.handleSubmit((v) =>
              save.mutate({
                requiredApprovals: v.requiredApprovals,
                updatedBy: userId,
              }),
            )}
          >
            <ControlledField
              control={form.control}
              name="requiredApprovals"
              label="Minimal Jumlah Admin untuk Approval"
              help='Jumlah minimal admin yang harus melakukan approval untuk nota sebelum status berubah menjadi "Siap Bayar". Default: 2 admin.'
            >
              {(field) => (
                <Input
                  type="number"
                  min={1}
                  max={10}
                  placeholder="2"
                  id={field.id}
                  aria-invalid={field["aria-invalid"]}
                  value={Number.isFinite(field.value) ? String(field.value) : ""}
                  onChange={(e) => field.onChange(wholeNumber(e.target.value))}
                  onBlur={field.onBlur}
                  name={field.name}
                  ref={field.ref}
                  data-testid="required-approvals"
                />
              )}
            </ControlledField>
            <Alert>
              <InfoIcon className="size-4" />
              <AlertDescription>
                <p className="font-bold">Catatan Penting:</p>
                <ul className="list-disc space-y-1 pl-4">
                  <li>Admin tidak bisa approve nota yang dibuat sendiri</li>
                  <li>Admin tidak bisa approve 2x di nota yang sama</li>
                  <li>Nota memerlukan minimal {current} approval berbeda untuk status "Siap Bayar"</li>
                  <li>Setiap approval/penolakan/revisi dicatat di audit log</li>
                </ul>
              </AlertDescription>
            </Alert>
            <div className="flex justify-end">
              <Button type="submit" className="min-w-[120px]" disabled={save.isPending}>
                {save.isPending ? (
                  "Menyimpan..."
                ) : (
                  <>
                    <SaveIcon className="size-4" />
                    Simpan
                  </>
                )}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
