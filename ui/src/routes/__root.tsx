import { createRootRoute, Outlet, useNavigate } from "@tanstack/react-router";
import { PermissionDeniedDialog } from "@/components/permission/permission-denied-dialog";

function RootComponent() {
  const navigate = useNavigate();
  return (
    <>
      <Outlet />
      <PermissionDeniedDialog navigate={(to) => void navigate({ to })} />
    </>
  );
}

export const Route = createRootRoute({ component: RootComponent });
