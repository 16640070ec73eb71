import { toast } from "@/lib/toast";
import { useWrite } from "@/lib/use-write";
import { NOTA_SIGNATORY_SETTING, settingKeys } from "@/entities/settings/api";
import { pengaturanService, type CompanyProfileInput, type EmailConfiguration } from "../api/pengaturan-service";
import { pengaturanKeys } from "../api/queries";
import { saveProfileAndSignatory } from "../lib/company-form";

/** The writes of the settings pages, each with its toasts and the queries it reloads. */
export function usePengaturanMutations() {
  const updateApprovalSettingsMutation = useWrite({
    run: (data: { requiredApprovals: number; updatedBy: string }) => pengaturanService.updateApprovalSettings(data),
    invalidates: [pengaturanKeys.approval],
    success: "Pengaturan approval berhasil diperbarui",
    fallback: "Gagal memperbarui pengaturan approval",
  });
  // The nota signatory is saved with the profile, after it: when only the signatory fails, the
  // profile's success is told and the signatory's failure beside it.
  const updateCompanyProfileMutation = useWrite({
    run: (v: { data: CompanyProfileInput & { updatedBy: string }; signatory: string }) => saveProfileAndSignatory(pengaturanService, v),
    invalidates: [pengaturanKeys.companyProfile, settingKeys.one(NOTA_SIGNATORY_SETTING)],
    success: "Profil perusahaan berhasil diperbarui",
    fallback: "Gagal memperbarui profil perusahaan",
    onDone: (r) => {
      if (r.signatoryError) toast.error(r.signatoryError);
    },
  });
  const updateEmailConfigurationMutation = useWrite({
    run: (data: EmailConfiguration) => pengaturanService.updateEmailConfiguration(data),
    invalidates: [pengaturanKeys.email],
    success: "Konfigurasi email berhasil diperbarui",
    fallback: "Gagal memperbarui konfigurasi email",
  });
  const testEmailMutation = useWrite({
    run: (data: { toEmail: string; subject: string; body: string }) => pengaturanService.testEmail(data),
    invalidates: [pengaturanKeys.email],
    success: "Email test berhasil dikirim",
    fallback: "Gagal mengirim email test. Periksa konfigurasi.",
  });
  return { updateApprovalSettingsMutation, updateCompanyProfileMutation, updateEmailConfigurationMutation, testEmailMutation };
}
