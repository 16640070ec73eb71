import { useRouterState } from "@tanstack/react-router";
import type * as React from "react";
import { AccessDeniedDialog } from "@/components/permission/access-denied-dialog";
import { governingRoute, isPathAllowed } from "@/lib/route-permissions";
import { useAuthStore } from "@/stores/auth-store";
import { screenTitle } from "../lib/menu";

/** Every screen checks the right of its route: an address typed in opens no more than the menu offers. */
export function RouteGuard({ children }: { children: React.ReactNode }) {
  const path = useRouterState({ select: (s) => s.location.pathname });
  const search = useRouterState({ select: (s) => s.location.searchStr });
  const keys = useAuthStore((s) => s.user?.permissions);
  // Until the user's rights are known the back end still refuses every write on its own.
  if (!keys || isPathAllowed(path, keys, search)) return <>{children}</>;
  const title = screenTitle(governingRoute(path));
  return <AccessDeniedDialog message={`Anda tidak memiliki permission untuk mengakses halaman "${title}".`} />;
}
