import { useNavigate } from "@tanstack/react-router";
import {
  AlertCircleIcon,
  LogOutIcon,
  RefreshCwIcon,
  TriangleAlertIcon,
  UserIcon,
  UsersIcon,
  WifiIcon,
  WifiOffIcon,
} from "lucide-react";
import { useEffect } from "react";
import { UnreadFigure } from "@/components/list/read-failed";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { Avatar, AvatarFallback } from "@/components/ui/small";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { formatCurrency } from "@/lib/format";
import { useNetworkStatus } from "@/lib/network-status";
import { onlineUserLabel, useOnlineUsers } from "@/lib/online-users";
import { RIGHTS } from "@/lib/rights";
import { initials, roleLabel } from "@/lib/roles";
import { toast } from "@/lib/toast";
import { cn } from "@/lib/utils";
import { listen } from "@/shell";
import { useAuthStore } from "@/stores/auth-store";
import { readSyncCounts, unsentCount, useSyncCountsStore } from "@/stores/sync-counts";
import { useDataHealthSummary } from "@/entities/data-health/api";
import { useKasList } from "../api/get-kas";
import { settingValue } from "@/entities/settings/api";
import { useSetting } from "../api/get-settings";
import { getSyncQueueStats } from "../api/sync-queue-get-stats";
import { NotificationCenter } from "./notification-center";
import { ThemeToggle } from "./theme-toggle";

const DEFAULT_KAS_SETTING = "modal.default_kategori_nota";

/** The field cash balance: the cash account of the category that pays the notas. */
function CashChip() {
  const kas = useKasList();
  const setting = useSetting(DEFAULT_KAS_SETTING);
  const id = settingValue(setting.data) ?? undefined;
  const entry = kas.data?.find((k) => k.id === id);
  const nama = entry?.nama ?? "Saldo Kas (default)";
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <div className="hidden items-center gap-1 rounded-full border px-3 py-1 text-sm whitespace-nowrap md:flex" data-testid="cash-chip">
          <span className="text-muted-foreground">Saldo Kas: </span>
          {kas.isError && !kas.data ? (
            <UnreadFigure error={kas.error} className="font-semibold" />
          ) : (
            <span className="font-semibold">{formatCurrency(entry?.sisa ?? 0)}</span>
          )}
        </div>
      </TooltipTrigger>
      <TooltipContent>
        {`${nama} (modal fisik). Diperbarui real-time saat pembayaran nota, ambil modal, transfer, atau pengeluaran.`}
      </TooltipContent>
    </Tooltip>
  );
}

function DataHealthButton() {
  const allowed = useAuthStore((s) => s.hasPermission(RIGHTS.ba.reconcile));
  // Only whoever may repair is asked: the server refuses the others, which would open the
  // permission dialog on every page.
  const summary = useDataHealthSummary(allowed);
  const navigate = useNavigate();
  const total = summary.data?.totalIssues;
  const count = allowed && typeof total === "number" && total > 0 ? total : 0;
  if (count === 0) return null;
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="outline" size="sm" className="text-amber-600" onClick={() => void navigate({ to: "/data-health" })}>
          <TriangleAlertIcon />
          {count}
          <span className="hidden xl:inline">isu data</span>
        </Button>
      </TooltipTrigger>
      <TooltipContent>Ada data yang belum sesuai aturan sistem. Klik untuk perbaiki.</TooltipContent>
    </Tooltip>
  );
}

// The header reads the counts when it mounts and follows the queue's event; the background
// poller refreshes the same store, so offline saves (which announce nothing) show up as well.
function useSyncCounts() {
  const setCounts = useSyncCountsStore((s) => s.setCounts);
  useEffect(() => {
    let alive = true;
    let stop: (() => void) | null = null;
    getSyncQueueStats()
      .then((r) => alive && r.available && setCounts(r.value))
      .catch((error: unknown) => console.warn("[Header] Failed to fetch initial sync stats:", error));
    void listen<unknown>("sync:queue-changed", (e) => {
      console.log("[Header] Event received:", e.payload);
      setCounts(readSyncCounts(e.payload));
    }).then((u) => (alive ? (stop = u) : u()));
    return () => {
      alive = false;
      stop?.();
    };
  }, [setCounts]);
  return useSyncCountsStore((s) => s.counts);
}

/** The lines of the connection tooltip. */
export function connectionLines(isOnline: boolean, ws: boolean, pending: number, failed: number): string[] {
  const lines = [`Status: ${isOnline ? (ws ? "🟢 Online (Real-time)" : "🟡 Online (Polling)") : "🔴 Offline"}`];
  if (isOnline && !ws) lines.push("WebSocket offline - using fallback polling");
  if (pending > 0) lines.push(`Pending sync: ${pending} items`);
  if (failed > 0) lines.push(`Failed: ${failed} items`);
  return lines;
}

function ConnectionCluster() {
  const { isOnline, isWebSocketConnected } = useNetworkStatus();
  const counts = useSyncCounts();
  // A change being sent is still not on the server: it counts as pending until it arrives.
  const pending = unsentCount(counts);
  const failed = counts.failed;
  const Icon = isOnline ? WifiIcon : WifiOffIcon;
  const color = !isOnline ? "text-red-500" : isWebSocketConnected ? "text-green-600" : "text-yellow-500";
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <div
          className="flex items-center gap-1.5"
          data-testid="connection-status"
          data-online={isOnline}
          data-live={isWebSocketConnected}
          data-pending={pending}
          data-failed={failed}
        >
          <Icon className={cn("size-5", color)} />
          {pending > 0 && (
            <Badge variant="secondary" className="gap-1" data-testid="header-pending">
              <RefreshCwIcon className="size-3 animate-spin" />
              {pending}
            </Badge>
          )}
          {failed > 0 && (
            <Badge variant="destructive" className="gap-1" data-testid="header-failed">
              <AlertCircleIcon className="size-3" />
              {failed}
            </Badge>
          )}
        </div>
      </TooltipTrigger>
      <TooltipContent>
        {connectionLines(isOnline, isWebSocketConnected, pending, failed).map((l) => (
          <div key={l}>{l}</div>
        ))}
      </TooltipContent>
    </Tooltip>
  );
}

// The list is kept while the channel is down (the next presence list replaces it); it shows
// only while changes arrive live.
function OnlineUsers() {
  const { isWebSocketConnected } = useNetworkStatus();
  const { onlineUsers } = useOnlineUsers();
  const myId = useAuthStore((s) => s.user?.id);
  if (!isWebSocketConnected) return null;
  const count = onlineUsers.length;
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="icon" className="relative" aria-label="Sedang online" data-testid="online-users">
          <UsersIcon />
          {count > 0 && (
            <span
              className="absolute -top-0.5 -right-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-green-600 px-1 text-[10px] font-semibold text-white"
              data-testid="online-users-badge"
            >
              {count}
            </span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-64" data-testid="online-users-panel">
        <div className="text-sm font-semibold">Sedang online</div>
        <div className="text-xs text-muted-foreground">{`${count} pengguna`}</div>
        <ul className="mt-2 max-h-48 space-y-1 overflow-y-auto text-sm">
          {count === 0 && <li className="text-muted-foreground">Tidak ada pengguna lain</li>}
          {onlineUsers.map((u) => (
            <li key={u.user_id} className="flex items-center gap-2">
              <span className="size-2 shrink-0 rounded-full bg-green-500" />
              <span className="truncate">{onlineUserLabel(u, myId)}</span>
            </li>
          ))}
        </ul>
      </PopoverContent>
    </Popover>
  );
}

function UserMenu({ onLogout }: { onLogout: () => Promise<void> }) {
  const user = useAuthStore((s) => s.user);
  const navigate = useNavigate();
  const logout = async () => {
    try {
      await onLogout();
    } finally {
      toast.success("Logout berhasil");
      void navigate({ to: "/login" });
    }
  };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" className="h-auto gap-2 px-2 py-1" data-testid="user-menu">
          <Avatar className="size-8">
            <AvatarFallback className="bg-primary text-xs text-primary-foreground">{initials(user?.nama)}</AvatarFallback>
          </Avatar>
          {/* A name too long for the header ends in "…", whole on hover. */}
          <span className="hidden min-w-0 max-w-40 flex-col items-start leading-tight md:flex">
            <span className="max-w-full truncate text-sm font-medium" title={user?.nama || "User"}>
              {user?.nama || "User"}
            </span>
            <span className="text-xs text-muted-foreground capitalize">{roleLabel(user?.roles)}</span>
          </span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <DropdownMenuLabel>Akun Saya</DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem onClick={() => void navigate({ to: "/pengaturan/profile" as never })}>
          <UserIcon />
          Profil
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem variant="destructive" onClick={() => void logout()}>
          <LogOutIcon />
          Logout
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function AppHeader({ onLogout }: { onLogout: () => Promise<void> }) {
  return (
    <header className="sticky top-0 z-40 flex min-h-16 items-center gap-3 border-b bg-background px-4 md:px-6">
      {/* The sidebar names the business too: below 1280 px the header keeps its room for the figures. */}
      <h1 className="hidden text-lg font-semibold whitespace-nowrap xl:block">CV. ORVI VARLO</h1>
      <div className="ml-auto flex items-center gap-2">
        <CashChip />
        <DataHealthButton />
        <ConnectionCluster />
        <OnlineUsers />
        <NotificationCenter />
        <ThemeToggle />
        <UserMenu onLogout={onLogout} />
      </div>
    </header>
  );
}
