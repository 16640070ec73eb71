import { createFileRoute, Outlet } from "@tanstack/react-router";
import { AuthenticatedLayout } from "@/features/layout/components/authenticated-layout";
import { RouteGuard } from "@/features/layout/components/route-guard";
import { authService } from "@/features/session/api/auth-service";

function AuthenticatedRoute() {
  return (
    <AuthenticatedLayout onLogout={() => authService.logout()}>
      <RouteGuard>
        <Outlet />
      </RouteGuard>
    </AuthenticatedLayout>
  );
}

export const Route = createFileRoute("/_authenticated")({ component: AuthenticatedRoute });
