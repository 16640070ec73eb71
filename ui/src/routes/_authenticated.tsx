import { createFileRoute, Outlet } from "@tanstack/react-router";
import { AuthenticatedLayout } from "@/features/layout/components/authenticated-layout";
import { authService } from "@/features/session/api/auth-service";

function AuthenticatedRoute() {
  return (
    <AuthenticatedLayout onLogout={() => authService.logout()}>
      <Outlet />
    </AuthenticatedLayout>
  );
}

export const Route = createFileRoute("/_authenticated")({ component: AuthenticatedRoute });
