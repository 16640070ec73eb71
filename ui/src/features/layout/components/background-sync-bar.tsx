import { useEffect, useState } from "react";
import { listen } from "@/shell";

/** A thin bar at the top of the window while the back end warms its cache in the background. */
export function BackgroundSyncBar() {
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    let stop: (() => void) | null = null;
    let alive = true;
    void listen<{ phase?: unknown }>("sync-progress", (e) => setVisible(e.payload?.phase === "warm")).then((u) => {
      if (alive) stop = u;
      else u();
    });
    return () => {
      alive = false;
      stop?.();
    };
  }, []);
  if (!visible) return null;
  return (
    <div
      role="progressbar"
      aria-label="Sinkronisasi data di latar belakang"
      className="pointer-events-none fixed inset-x-0 top-0 z-[9999] h-0.5 overflow-hidden"
      data-testid="background-sync-bar"
    >
      <div className="cvv-sync-sweep h-full w-1/3 rounded-full bg-primary" />
    </div>
  );
}
