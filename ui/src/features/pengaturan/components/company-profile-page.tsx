import { useQuery } from "@tanstack/react-query";
import { BuildingIcon, SaveIcon } from "lucide-react";
import type { Path } from "react-hook-form";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InfoPopover } from "@/components/ui/composites";
import { ControlledField } from "@/components/form/controlled-field";
import { useZodForm } from "@/components/form/use-zod-form";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { NOTA_SIGNATORY_SETTING, settingQueries, settingValue } from "@/entities/settings/api";
import { useAuthStore } from "@/stores/auth-store";
import { useCompanyProfileQuery } from "../api/queries";
import { usePengaturanMutations } from "../hooks/use-pengaturan-mutations";
import { companyInputOf, companySchema, companyValuesOf, MAX_SIGNATORY, type CompanyValues } from "../lib/company-form";
import { SettingsHeading, SettingsSkeleton } from "./settings-page-frame";

interface FieldSpec {
  name: Path<CompanyValues>;
  label: string;
  placeholder: string;
  help: string;
  type?: string;
  rows?: number;
}

const ROWS: FieldSpec[][] = [
  [
    {
      name: "nama",
      label: "Nama Perusahaan *",
      placeholder: "CV. ORVI VARLO",
      help: "Nama lengkap perusahaan",
    },
    {
      name: "npwp",
      label: "NPWP",
      placeholder: "12.345.678.9-012.345",
      help: "Nomor Pokok Wajib Pajak",
    },
  ],
  [
    {
      name: "alamat",
      label: "Alamat",
      placeholder: "Jl. Contoh No. 123, Kota, Provinsi",
      help: "Alamat lengkap perusahaan",
      rows: 3,
    },
  ],
  [
    {
      name: "noTelepon",
      label: "No. Telepon",
      placeholder: "081234567890",
      help: "Nomor telepon perusahaan",
    },
    {
      name: "email",
      label: "Email",
      placeholder: "info@perusahaan.co.id",
      help: "Email perusahaan",
      type: "email",
    },
  ],
  [
    {
      name: "website",
      label: "Website",
      placeholder: "https://www.perusahaan.co.id",
      help: "URL website perusahaan (opsional)",
      type: "url",
    },
  ],
  [
    {
      name: "keterangan",
      label: "Keterangan",
      placeholder: "Informasi tambahan tentang perusahaan",
      help: "Informasi tambahan (opsional)",
      rows: 4,
    },
  ],
  [
    {
      name: "penandaTangan",
      label: "Penanda tangan nota",
      placeholder: 'Nama di bawah "Hormat kami,"',
      help: 'Nama yang dicetak di bawah "Hormat kami," pada nota. Kosongkan untuk garis tanda tangan.',
    },
  ],
];

export function CompanyProfilePage() {
  const profile = useCompanyProfileQuery();
  const signatory = useQuery(settingQueries.one(NOTA_SIGNATORY_SETTING));
  if (profile.isLoading || signatory.isLoading) return <SettingsSkeleton />;
  if (profile.isError)
    return (
      <div className="p-6">
        <Alert variant="destructive">
          <AlertDescription>Gagal memuat profil perusahaan. Silakan refresh halaman.</AlertDescription>
        </Alert>
      </div>
    );
  // A fresh form for each loaded version, so a reload never overwrites what the user is typing.
  return (
    <CompanyForm key={`${profile.dataUpdatedAt}-${signatory.dataUpdatedAt}`} initial={companyValuesOf(profile.data, settingValue(signatory.data) ?? "")} />
  );
}

function CompanyForm({ initial }: { initial: CompanyValues }) {
  const userId = useAuthStore((s) => s.user?.id ?? "");
  const { updateCompanyProfileMutation: save } = usePengaturanMutations();
  const form = useZodForm(companySchema, { defaultValues: initial });

  return (
    <div className="space-y-6 p-6">
      <SettingsHeading
        icon={<BuildingIcon className="size-6" />}
        title="Profil Perusahaan"
        subtitle="Kelola informasi profil perusahaan CV. ORVI VARLO"
        info={
          <InfoPopover
            title="Tentang Profil Perusahaan"
            sections={[
              {
                label: "Apa ini",
                body: "Mengelola identitas perusahaan CV. ORVI VARLO — nama, alamat, dan info yang dipakai di dokumen/cetakan.",
              },
              {
                label: "Isi",
                body: "Data profil perusahaan yang muncul di invoice, nota, dan laporan resmi.",
              },
              {
                label: "Tips",
                body: "Pastikan data benar sebelum mencetak dokumen — perubahan langsung terpakai di cetakan berikutnya.",
              },
            ]}
          />
        }
      />
      <Card>
        <CardHeader>
          <CardTitle>Informasi Perusahaan</CardTitle>
          <CardDescription>Update informasi profil perusahaan yang akan digunakan di dokumen dan laporan</CardDescription>
        </CardHeader>
        <CardContent>
          <form
            noValidate
            className="space-y-4"
            onSubmit={form.handleSubmit((v) =>
              save.mutate({
                data: { ...companyInputOf(v), updatedBy: userId },
                signatory: v.penandaTangan,
              }),
            )}
          >
            {ROWS.map((row) => (
              <div key={row[0]?.name} className={row.length > 1 ? "grid gap-4 md:grid-cols-2" : "grid gap-4"}>
                {row.map((spec) => (
                  <ControlledField key={spec.name} control={form.control} name={spec.name} label={spec.label} help={spec.help}>
                    {(field) =>
                      spec.rows ? (
                        <Textarea rows={spec.rows} placeholder={spec.placeholder} {...field} />
                      ) : (
                        <Input
                          type={spec.type ?? "text"}
                          placeholder={spec.placeholder}
                          maxLength={spec.name === "penandaTangan" ? MAX_SIGNATORY : undefined}
                          {...field}
                        />
                      )
                    }
                  </ControlledField>
                ))}
              </div>
            ))}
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
