import { createFileRoute } from "@tanstack/react-router";
import { RolePermissionPage } from "@/features/administration/components/role-permission-page";

export const Route = createFileRoute("/_authenticated/pengaturan/role-permissions")({ component: RolePermissionPage });
