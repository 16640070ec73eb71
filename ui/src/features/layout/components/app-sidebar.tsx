import { Link, useLocation } from "@tanstack/react-router";
import { ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import { useMemo } from "react";
import { Button } from "@/components/ui/button";
import { ScrollArea } from "@/components/ui/small";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { useIsBuilt } from "@/lib/built-routes";
import { RIGHTS } from "@/lib/rights";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth-store";
import { useNotificationStore } from "@/stores/notification-store";
import { useUiStore } from "@/stores/ui-store";
import { useApprovalPending } from "../api/get-notas";
import { useActivePermissions } from "../api/get-permissions";
import { assembleMenu, hasApprovalNotification, kasMenu, type MenuEntry } from "../lib/menu";

const EMPTY: string[] = [];

/** The cash group, from the user's keys and, for those who manage rights, the server's list. */
function useKasMenu(): MenuEntry | null {
  const user = useAuthStore((s) => s.user);
  const held = user?.permissions ?? EMPTY;
  const check = !!user && held.length > 0 && held.includes(RIGHTS.user.manage);
  const active = useActivePermissions(check);
  const slugs = useMemo(() => (check && active.data ? active.data.map((p) => p.slug) : null), [check, active.data]);
  return useMemo(() => kasMenu(held, slugs), [held, slugs]);
}

export function SidebarLink({
  entry,
  active,
  collapsed,
  depth,
}: {
  entry: MenuEntry;
  active: boolean;
  collapsed: boolean;
  depth: 0 | 1;
}) {
  const Icon = entry.icon;
  const link = (
    <Link
      to={entry.path}
      data-testid="sidebar-link"
      aria-current={active ? "page" : undefined}
      className={cn(
        "relative flex h-9 items-center gap-2.5 rounded-md px-2.5 text-muted-foreground transition-colors hover:bg-accent/50 hover:text-foreground",
        depth === 1 ? "text-[13px]" : "text-sm",
        collapsed && "justify-center px-0",
        active && "bg-accent font-medium text-foreground",
      )}
    >
      {active && !collapsed && (
        <span className="absolute top-1/2 left-0 h-5 w-[3px] -translate-y-1/2 rounded-r bg-primary" aria-hidden />
      )}
      <Icon className={cn("size-4", active && "text-primary")} />
      {!collapsed && <span className="truncate">{entry.title}</span>}
      {!collapsed && entry.hasNotification && (
        <span className="size-2 shrink-0 animate-pulse rounded-full bg-red-500 ring-2 ring-red-500/20" aria-label="Ada nota menunggu" />
      )}
    </Link>
  );
  if (!collapsed) return link;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{link}</TooltipTrigger>
      <TooltipContent side="right">{entry.title}</TooltipContent>
    </Tooltip>
  );
}

export function SidebarGroup({
  entry,
  collapsed,
  first,
  isActive,
}: {
  entry: MenuEntry;
  collapsed: boolean;
  first: boolean;
  isActive: (path: string) => boolean;
}) {
  const Icon = entry.icon;
  if (collapsed) {
    return (
      <Tooltip>
        <TooltipTrigger asChild>
          <div className="flex h-9 items-center justify-center text-primary" data-testid="sidebar-group">
            <Icon className="size-4" />
          </div>
        </TooltipTrigger>
        <TooltipContent side="right">{entry.title}</TooltipContent>
      </Tooltip>
    );
  }
  return (
    <div className={cn(!first && "mt-3")} data-testid="sidebar-group">
      <div className="flex items-center gap-2 px-2.5 pb-1 text-[11px] font-bold tracking-wider text-primary uppercase">
        <Icon className="size-3.5" />
        <span>{entry.title}</span>
      </div>
      <div className="flex flex-col gap-0.5">
        {entry.children?.map((c) => (
          <SidebarLink key={c.path} entry={c} active={isActive(c.path)} collapsed={false} depth={1} />
        ))}
      </div>
    </div>
  );
}

/** The menu at the left of every signed-in screen of the main window. */
export function AppSidebar() {
  const collapsed = useUiStore((s) => s.sidebarCollapsed);
  const toggle = useUiStore((s) => s.toggleSidebarCollapsed);
  const keys = useAuthStore((s) => s.user?.permissions ?? EMPTY);
  const notifications = useNotificationStore((s) => s.notifications);
  const approvalPending = useApprovalPending();
  const kasGroup = useKasMenu();
  const isBuilt = useIsBuilt();
  const pathname = useLocation({ select: (l) => l.pathname });

  const menu = useMemo(
    () =>
      assembleMenu({
        keys,
        kasGroup,
        approvalPending: approvalPending || hasApprovalNotification(notifications),
        isBuilt,
      }),
    [keys, kasGroup, approvalPending, notifications, isBuilt],
  );
  const isActive = (path: string) => pathname === path;

  // Solid, not blurred: WebKitGTK without a GPU draws a backdrop-filtered panel as nothing.
  return (
    <aside
      className={cn(
        "fixed inset-y-0 left-0 z-50 flex flex-col border-r bg-background transition-[width] duration-200 ease-out",
        collapsed ? "w-16" : "w-60",
      )}
      data-testid="app-sidebar"
    >
      <div className={cn("flex h-14 shrink-0 items-center gap-2 border-b px-3", collapsed && "justify-center px-0")}>
        {!collapsed && (
          <>
            <div className="flex size-7 shrink-0 items-center justify-center rounded-md bg-primary text-xs font-bold text-primary-foreground">
              OV
            </div>
            <div className="min-w-0 flex-1">
              <div className="truncate text-sm font-semibold">CV. ORVI VARLO</div>
              <div className="text-[10px] text-muted-foreground">Sistem Manajemen</div>
            </div>
          </>
        )}
        <Tooltip>
          <TooltipTrigger asChild>
            <Button
              variant="ghost"
              size="icon"
              className="size-7"
              onClick={toggle}
              aria-label={collapsed ? "Expand" : "Collapse"}
            >
              {collapsed ? <ChevronRightIcon /> : <ChevronLeftIcon />}
            </Button>
          </TooltipTrigger>
          <TooltipContent side="right">{collapsed ? "Expand" : "Collapse"}</TooltipContent>
        </Tooltip>
      </div>
      <ScrollArea className="min-h-0 flex-1">
        <nav className="flex flex-col gap-0.5 p-2" aria-label="Menu utama">
          {menu.map((m, i) =>
            m.children ? (
              <SidebarGroup key={m.path} entry={m} collapsed={collapsed} first={i === 0} isActive={isActive} />
            ) : (
              <SidebarLink key={m.path} entry={m} active={isActive(m.path)} collapsed={collapsed} depth={0} />
            ),
          )}
        </nav>
      </ScrollArea>
    </aside>
  );
}
