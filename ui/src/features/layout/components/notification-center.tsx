import { useNavigate } from "@tanstack/react-router";
import { BellIcon, CheckCheckIcon } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { ScrollArea } from "@/components/ui/small";
import { formatRelativeTime } from "@/lib/roles";
import { cn } from "@/lib/utils";
import { type AppNotification, isOfToday, type NotificationFilter, useNotificationStore } from "@/stores/notification-store";

const TABS: { value: NotificationFilter; label: string; empty: string }[] = [
  { value: "all", label: "All", empty: "No notifications" },
  { value: "unread", label: "Unread", empty: "No unread notifications" },
  { value: "read", label: "Read", empty: "No read notifications" },
];

/** "99+" above 99; nothing at 0. */
export function badgeText(unread: number): string | null {
  if (unread <= 0) return null;
  return unread > 99 ? "99+" : String(unread);
}

/** An action address split into its route and search parameters. */
export function splitActionUrl(actionUrl: string): { to: string; search: Record<string, string> } {
  const q = actionUrl.indexOf("?");
  if (q < 0) return { to: actionUrl, search: {} };
  return { to: actionUrl.slice(0, q), search: Object.fromEntries(new URLSearchParams(actionUrl.slice(q + 1))) };
}

/** The header's bell: today's in-app notifications. */
export function NotificationCenter() {
  const notifications = useNotificationStore((s) => s.notifications);
  const filter = useNotificationStore((s) => s.filter);
  const setFilter = useNotificationStore((s) => s.setFilter);
  const markAsRead = useNotificationStore((s) => s.markAsRead);
  const markAllAsRead = useNotificationStore((s) => s.markAllAsRead);
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);

  const now = new Date();
  const today = notifications.filter((n) => isOfToday(n.createdAt, now));
  const unread = today.filter((n) => !n.isRead).length;
  const shown = today.filter((n) => filter === "all" || (filter === "unread" ? !n.isRead : n.isRead));
  const badge = badgeText(unread);

  const onItem = (n: AppNotification) => {
    markAsRead(n.id);
    if (!n.actionUrl) return;
    const { to, search } = splitActionUrl(n.actionUrl);
    // Only a path of this application: a notification's text comes from other users.
    if (!to.startsWith("/") || to.startsWith("//")) return;
    setOpen(false);
    void navigate({ to: to as never, search: search as never });
  };

  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" className="relative" aria-label="Notifications">
          <BellIcon />
          {badge && (
            <span className="absolute -top-0.5 -right-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-destructive px-1 text-[10px] font-semibold text-white">
              {badge}
            </span>
          )}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-80 p-0">
        <div className="flex items-center justify-between px-3 py-2">
          <span className="text-sm font-semibold">Notifications</span>
          {unread > 0 && (
            <Button variant="ghost" size="sm" className="h-7 text-xs" onClick={markAllAsRead}>
              <CheckCheckIcon />
              Mark all read
            </Button>
          )}
        </div>
        <div className="flex border-b text-xs" role="tablist">
          {TABS.map((t) => (
            <button
              key={t.value}
              role="tab"
              aria-selected={filter === t.value}
              type="button"
              onClick={() => setFilter(t.value)}
              className={cn(
                "flex-1 border-b-2 border-transparent py-1.5 text-muted-foreground",
                filter === t.value && "border-primary font-medium text-primary",
              )}
            >
              {t.label}
            </button>
          ))}
        </div>
        <ScrollArea className="h-[400px]">
          {shown.length === 0 ? (
            <div className="flex flex-col items-center justify-center gap-2 py-16 text-sm text-muted-foreground">
              <BellIcon className="size-10 opacity-40" />
              {TABS.find((t) => t.value === filter)?.empty}
            </div>
          ) : (
            shown.map((n) => (
              <button
                key={n.id}
                type="button"
                onClick={() => onItem(n)}
                className={cn(
                  "flex w-full flex-col gap-0.5 border-b px-3 py-2 text-left hover:bg-accent",
                  !n.isRead && "bg-blue-50 dark:bg-blue-950/30",
                )}
              >
                <span className="flex items-start gap-2">
                  <span className="line-clamp-2 flex-1 text-sm font-medium">{n.title}</span>
                  {!n.isRead && <span className="mt-1.5 size-2 shrink-0 rounded-full bg-primary" />}
                </span>
                <span className="line-clamp-2 text-xs text-muted-foreground">{n.message}</span>
                <span className="text-[11px] text-muted-foreground">{formatRelativeTime(n.createdAt)}</span>
              </button>
            ))
          )}
        </ScrollArea>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
