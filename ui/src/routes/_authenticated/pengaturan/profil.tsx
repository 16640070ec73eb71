import { createFileRoute } from "@tanstack/react-router";
import { CompanyProfilePage } from "@/features/pengaturan/components/company-profile-page";

export const Route = createFileRoute("/_authenticated/pengaturan/profil")({ component: CompanyProfilePage });
