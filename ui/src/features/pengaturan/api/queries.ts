import { useQuery } from "@tanstack/react-query";
import { pengaturanService } from "./pengaturan-service";

export const pengaturanKeys = {
  approval: ["approval-settings"] as const,
  companyProfile: ["company-profile"] as const,
  email: ["email-configuration"] as const,
  profile: ["current-user-profile"] as const,
};

export function useApprovalSettingsQuery() {
  return useQuery({ queryKey: pengaturanKeys.approval, queryFn: pengaturanService.getApprovalSettings });
}

export function useCompanyProfileQuery() {
  return useQuery({ queryKey: pengaturanKeys.companyProfile, queryFn: pengaturanService.getCompanyProfile });
}

export function useEmailConfigurationQuery() {
  return useQuery({ queryKey: pengaturanKeys.email, queryFn: pengaturanService.getEmailConfiguration });
}

export function useCurrentUserProfileQuery() {
  return useQuery({ queryKey: pengaturanKeys.profile, queryFn: pengaturanService.getCurrentUserProfile, retry: 1 });
}
