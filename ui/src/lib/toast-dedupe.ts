import { useState } from "react";

// A live notice repeated within 3 seconds (the server told twice, two channels) shows once. Only
// the last key is remembered, so A, B, A shows three notices.

export const TOAST_REPEAT_MS = 3000;

export type ToastGuard = (key: string, show: () => void) => boolean;

/** One slot: runs `show` unless `key` equals the last key shown less than 3 s ago. */
export function createToastGuard(): ToastGuard {
  let last: { key: string; at: number } | null = null;
  return (key, show) => {
    const now = Date.now();
    if (last && last.key === key && now - last.at < TOAST_REPEAT_MS) return false;
    last = { key, at: now };
    show();
    return true;
  };
}

/** The guard of one notification handler, kept for the component's life. */
export function useToastDedupe(): ToastGuard {
  const [guard] = useState(createToastGuard);
  return guard;
}
