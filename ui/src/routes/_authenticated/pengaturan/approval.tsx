import { createFileRoute } from "@tanstack/react-router";
import { ApprovalSettingsPage } from "@/features/pengaturan/components/approval-settings-page";

export const Route = createFileRoute("/_authenticated/pengaturan/approval")({ component: ApprovalSettingsPage });
