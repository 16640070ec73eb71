import { createFileRoute } from "@tanstack/react-router";
import { UserManagementPage } from "@/features/administration/components/user-management-page";

export const Route = createFileRoute("/_authenticated/pengaturan/users")({ component: UserManagementPage });
