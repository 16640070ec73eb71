import type * as React from "react";
import { isStandaloneWindow } from "@/lib/windows";
import { cn } from "@/lib/utils";
import { useUiStore } from "@/stores/ui-store";
import { AppHeader } from "./app-header";
import { AppSidebar } from "./app-sidebar";
import { NotaApprovalBroadcastListener } from "./nota-approval-broadcast-listener";
import { WebSocketNotificationHandler } from "./websocket-notification-handler";

// Live notices and the other windows' approval decisions, in every signed-in window.
function LiveUpdates() {
  return (
    <>
      <WebSocketNotificationHandler />
      <NotaApprovalBroadcastListener />
    </>
  );
}

/** The frame of every signed-in screen: sidebar, header and the page; a standalone window shows the page alone. */
export function AuthenticatedLayout({ children, onLogout }: { children: React.ReactNode; onLogout: () => Promise<void> }) {
  const collapsed = useUiStore((s) => s.sidebarCollapsed);
  if (isStandaloneWindow()) {
    return (
      <div className="h-screen w-screen overflow-auto p-4 md:p-6">
        <LiveUpdates />
        {children}
      </div>
    );
  }
  return (
    <div className="flex h-screen overflow-hidden">
      <LiveUpdates />
      <AppSidebar />
      <div
        className={cn(
          "flex max-h-screen flex-col overflow-y-auto transition-[margin,width] duration-200 ease-out",
          collapsed ? "ml-16 w-[calc(100%-4rem)]" : "ml-60 w-[calc(100%-15rem)]",
        )}
        data-testid="layout-column"
      >
        <AppHeader onLogout={onLogout} />
        <main className="flex-1 overflow-x-hidden p-4 md:p-6">{children}</main>
      </div>
    </div>
  );
}
