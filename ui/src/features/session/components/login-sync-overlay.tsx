import { CheckIcon, DatabaseIcon, DownloadIcon, Loader2Icon, PartyPopperIcon } from "lucide-react";
import { useEffect, useState } from "react";
import logo from "@/assets/logo-orvi-varlo.svg";
import { cn } from "@/lib/utils";
import { listen } from "@/shell";
import { IDLE, progressFraction, progressLine, readProgress, STEPS, stepState, type SyncProgress } from "../lib/sync-overlay";

const STEP_ICONS = { schema: DatabaseIcon, pull: DownloadIcon, done: PartyPopperIcon } as const;

/** Follows the sign-in's synchronisation; mounted only while the sign-in runs. */
export function LoginSyncOverlay({ onDone }: { onDone?: () => void }) {
  const [p, setP] = useState<SyncProgress>(IDLE);
  useEffect(() => {
    let alive = true;
    let stop: (() => void) | null = null;
    void listen<unknown>("sync-progress", (e) => {
      const next = readProgress(e.payload);
      setP(next);
      if (next.phase === "done") onDone?.();
    }).then((u) => (alive ? (stop = u) : u()));
    return () => {
      alive = false;
      stop?.();
    };
  }, [onDone]);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-background/95"
      role="status"
      aria-live="polite"
      data-testid="login-sync-overlay"
    >
      <div className="w-full max-w-sm rounded-xl border bg-card p-6 shadow-lg">
        <img src={logo} alt="CV. ORVI VARLO" className="mx-auto mb-4 size-14" />
        <h2 className="text-center text-lg font-semibold">{p.phase === "done" ? "Sinkronisasi selesai" : "Menyiapkan data"}</h2>
        <p className="mt-1 text-center text-sm text-muted-foreground">{progressLine(p)}</p>
        <div className="mt-4 h-2 overflow-hidden rounded-full bg-muted">
          <div
            className={cn(
              "h-full rounded-full bg-primary transition-[width] duration-300",
              p.phase === "pull" && "animate-pulse",
              p.phase === "error" && "bg-destructive",
            )}
            style={{ width: `${Math.round(progressFraction(p) * 100)}%` }}
          />
        </div>
        <ol className="mt-4 space-y-2 text-sm">
          {STEPS.map((s) => {
            const state = stepState(s.phase, p.phase);
            const Icon = STEP_ICONS[s.phase];
            return (
              <li key={s.phase} className="flex items-center gap-2" data-state={state}>
                {state === "done" ? (
                  <CheckIcon className="size-4 text-green-600" />
                ) : state === "active" && s.phase !== "done" ? (
                  <Loader2Icon className="size-4 animate-spin text-primary" />
                ) : (
                  <Icon className={cn("size-4", state === "pending" && "text-muted-foreground")} />
                )}
                <span className={cn(state === "pending" && "text-muted-foreground")}>{s.label}</span>
              </li>
            );
          })}
        </ol>
      </div>
    </div>
  );
}
