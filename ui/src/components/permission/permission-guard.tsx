import { ShieldAlertIcon } from "lucide-react";
import type * as React from "react";
import { Alert, AlertDescription, AlertTitle } from "@/components/ui/alert";
import { useAllPermissions, useAnyPermission, useAnyRole, usePermission, useRole } from "@/lib/permissions";

export interface PermissionGuardProps {
  children: React.ReactNode;
  permission?: string;
  role?: string;
  roles?: string[];
  anyPermissions?: string[];
  allPermissions?: string[];
  fallback?: React.ReactNode;
  showFallback?: boolean;
}

/** Shows its children only to a user who passes the one test its properties name. */
export function PermissionGuard({
  children,
  permission,
  role,
  roles,
  anyPermissions,
  allPermissions,
  fallback,
  showFallback = false,
}: PermissionGuardProps) {
  // Hooks run unconditionally; the decision takes the first test that applies.
  const byPermission = usePermission(permission ?? "");
  const byRoles = useAnyRole(roles ?? []);
  const byRole = useRole(role ?? "");
  const byAny = useAnyPermission(anyPermissions ?? []);
  const byAll = useAllPermissions(allPermissions ?? []);

  let allowed: boolean;
  if (permission) allowed = byPermission;
  else if (roles && roles.length > 0) allowed = byRoles;
  else if (role !== undefined) allowed = byRole;
  else if (anyPermissions && anyPermissions.length > 0) allowed = byAny;
  else if (allPermissions && allPermissions.length > 0) allowed = byAll;
  else allowed = true;

  if (allowed) return <>{children}</>;
  if (fallback !== undefined) return <>{fallback}</>;
  if (showFallback) {
    return (
      <Alert variant="destructive" className="my-4">
        <ShieldAlertIcon />
        <AlertTitle>Akses Ditolak</AlertTitle>
        <AlertDescription>Anda tidak memiliki permission untuk mengakses fitur ini.</AlertDescription>
      </Alert>
    );
  }
  return null;
}

export function RequirePermission({ children, permission }: { children: React.ReactNode; permission: string }) {
  return usePermission(permission) ? <>{children}</> : null;
}
