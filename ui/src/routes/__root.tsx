import { createRootRoute, Outlet, redirect, useNavigate } from "@tanstack/react-router";
import { PermissionDeniedDialog } from "@/components/permission/permission-denied-dialog";
import { ensureDeviceId } from "@/features/device/api/generate-device-id";
import { BackgroundSyncBar } from "@/features/layout/components/background-sync-bar";
import { useRootStartup } from "@/features/session/hooks/use-root-startup";
import { resolveSignedIn } from "@/features/session/lib/guard";
import { useSyncStatusPoller } from "@/features/sync/hooks/use-sync-status-poller";

function RootComponent() {
  const navigate = useNavigate();
  useRootStartup(() => void navigate({ to: "/login" }), [ensureDeviceId]);
  useSyncStatusPoller();
  return (
    <>
      <BackgroundSyncBar />
      <Outlet />
      <PermissionDeniedDialog navigate={(to) => void navigate({ to })} />
    </>
  );
}

export const Route = createRootRoute({
  beforeLoad: async ({ location }) => {
    const onLogin = location.pathname === "/login";
    const signedIn = await resolveSignedIn(location.pathname);
    console.log("[Route Guard] Auth check:", { path: location.pathname, onLogin, signedIn });
    if (!signedIn && !onLogin) throw redirect({ to: "/login", search: { redirect: location.href } });
    if (signedIn && onLogin) throw redirect({ to: "/" });
  },
  component: RootComponent,
});
