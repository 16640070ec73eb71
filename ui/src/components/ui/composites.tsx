import { InfoIcon, RefreshCwIcon, WifiOffIcon } from "lucide-react";
import { cn } from "@/lib/utils";
import { useNetworkStatus } from "@/lib/network-status";
import { Button } from "./button";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

export function FilterActions({
  onRefresh,
  isRefreshing = false,
  onReset,
  className,
}: {
  onRefresh: () => void;
  isRefreshing?: boolean;
  onReset?: () => void;
  className?: string;
}) {
  return (
    <div className={cn("flex items-center gap-2", className)}>
      <Button variant="outline" onClick={onRefresh} disabled={isRefreshing}>
        <RefreshCwIcon className={cn(isRefreshing && "animate-spin")} />
        {isRefreshing ? "Memperbarui..." : "Refresh"}
      </Button>
      {onReset && (
        <Button variant="outline" onClick={onReset}>
          Reset Filter
        </Button>
      )}
    </div>
  );
}

export function InfoPopover({
  title,
  sections,
  footer,
  iconSize = 14,
  triggerClassName,
  align = "end",
}: {
  title: string;
  sections: { label: string; body?: React.ReactNode }[];
  footer?: React.ReactNode;
  iconSize?: number;
  triggerClassName?: string;
  align?: "start" | "center" | "end";
}) {
  const shown = sections.filter((s) => s.body !== undefined && s.body !== null && s.body !== "");
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="icon" className={cn("size-6", triggerClassName)} aria-label={`Info: ${title}`}>
          <InfoIcon style={{ width: iconSize, height: iconSize }} />
        </Button>
      </PopoverTrigger>
      <PopoverContent align={align} className="w-[340px] p-0">
        <div className="border-b bg-muted/50 px-4 py-2 text-sm font-semibold">{title}</div>
        {shown.length > 0 && (
          <ul className="max-h-[60vh] space-y-3 overflow-y-auto px-4 py-3">
            {shown.map((s) => (
              <li key={s.label}>
                <div className="text-[11px] font-medium uppercase text-muted-foreground">{s.label}</div>
                <div className="text-xs">{s.body}</div>
              </li>
            ))}
          </ul>
        )}
        {footer && <div className="border-t bg-muted/50 px-4 py-2 text-xs text-muted-foreground">{footer}</div>}
      </PopoverContent>
    </Popover>
  );
}

/** Shown only while offline, on screens whose data needs the server; a page may pass its own `isOnline`. */
export function OnlineOnlyNotice({
  message = "Transaksi & angka uang perlu koneksi online. Halaman ini tidak menampilkan/menyimpan data uang saat offline.",
  isOnline,
}: {
  message?: string;
  isOnline?: boolean;
}) {
  const status = useNetworkStatus();
  if (isOnline ?? status.isOnline) return null;
  return (
    <div
      role="status"
      data-testid="offline-notice"
      className="flex items-start gap-2 rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-900"
    >
      <WifiOffIcon className="mt-0.5 size-4 shrink-0" />
      <span>{message}</span>
    </div>
  );
}

/** The same notice under the name the live-update screens use. */
export const OfflineNotice = OnlineOnlyNotice;
