import { useNavigate } from "@tanstack/react-router";
import { AlertTriangleIcon, ArrowLeftIcon } from "lucide-react";
import { useEffect, useRef } from "react";
import type * as React from "react";
import { AccessDeniedDialog } from "@/components/permission/access-denied-dialog";
import { Alert, AlertDescription } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { InfoPopover } from "@/components/ui/composites";
import { useAuthStore } from "@/stores/auth-store";

// What every cash-book screen shares: its header, its alerts and its access guard.

export function KasPageHeader({
  title,
  subtitle,
  info,
  infoAlign,
}: {
  title: string;
  subtitle: string;
  info: { title: string; sections: { label: string; body: string }[] };
  infoAlign?: "start" | "end";
}) {
  const navigate = useNavigate();
  return (
    <div className="flex items-start gap-3">
      <Button variant="ghost" size="icon" aria-label="Kembali" onClick={() => void navigate({ to: "/" })}>
        <ArrowLeftIcon />
      </Button>
      <div>
        <div className="flex items-center gap-1">
          <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
          <InfoPopover title={info.title} sections={info.sections} align={infoAlign} />
        </div>
        <p className="text-sm text-muted-foreground">{subtitle}</p>
      </div>
    </div>
  );
}

export function DestructiveAlert({ children, testId }: { children: React.ReactNode; testId?: string }) {
  return (
    <Alert variant="destructive" data-testid={testId}>
      <AlertTriangleIcon />
      <AlertDescription>{children}</AlertDescription>
    </Alert>
  );
}

/**
 * The page for holders of its right only; anyone else gets the "Akses Ditolak" dialog. The
 * user's rights are read again once, since a right granted meanwhile opens the page in place.
 */
export function KasAccessGuard({
  permission,
  tag,
  message,
  refresh = true,
  children,
}: {
  permission: string;
  tag: string;
  message: string;
  refresh?: boolean;
  children: React.ReactNode;
}) {
  const user = useAuthStore((s) => s.user);
  const allowed = useAuthStore((s) => s.hasPermission(permission));
  const refreshUser = useAuthStore((s) => s.refreshUser);
  const asked = useRef(false);
  useEffect(() => {
    if (!refresh || asked.current || !user || allowed) return;
    asked.current = true;
    console.log(`[${tag}] Permission not found, refreshing user data...`);
    void refreshUser();
  }, [refresh, user, allowed, tag, refreshUser]);
  if (allowed) return <>{children}</>;
  return <AccessDeniedDialog message={message} />;
}

/** The guard's words for a page that needs a right. */
export const needsPermission = (page: string, permission: string) =>
  `Halaman "${page}" memerlukan permission "${permission}". Silakan hubungi administrator untuk mendapatkan akses.`;

export function Required({ children }: { children: React.ReactNode }) {
  return (
    <>
      {children} <span className="text-red-500">*</span>
    </>
  );
}
