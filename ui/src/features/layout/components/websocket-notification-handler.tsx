import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { isLocalAction } from "@/lib/local-actions";
import { playNotificationSound } from "@/lib/notification-sound";
import { useWebSocketMessage, type RealtimeMessage } from "@/lib/realtime";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useToastDedupe } from "@/lib/toast-dedupe";
import { isMainWindow } from "@/lib/windows";
import { useAuthStore } from "@/stores/auth-store";
import { useNotificationStore } from "@/stores/notification-store";
import { noticeFor, type Notice } from "../lib/realtime-notices";

const OWN_WINDOW_MS = 3000;
// The server tells its message while its answer to the user's own write is still on the way, so
// the echo can arrive before the screen has recorded the action: a message that could be an
// echo is looked at again this much later, counting its age from when it arrived.
export const OWN_ECHO_GRACE_MS = 1000;

function noticeOf(message: RealtimeMessage, ownWindowMs: number): { notice: Notice | null; couldBeOwn: boolean } {
  const auth = useAuthStore.getState();
  let couldBeOwn = false;
  const notice = noticeFor(message, {
    userId: auth.user?.id,
    canApprove: auth.hasPermission(RIGHTS.nota.approve),
    isOwn: (type, id) => {
      couldBeOwn = true;
      return isLocalAction(type, id, ownWindowMs);
    },
  });
  return { notice, couldBeOwn };
}

/**
 * Mounted once per signed-in window: other users' changes become in-app records, a toast and a
 * beep. Every window gets every message, so only the main window toasts and beeps; the others
 * add the same records (the shared list keeps one) and refresh their reads.
 */
export function WebSocketNotificationHandler() {
  const queryClient = useQueryClient();
  const guard = useToastDedupe();
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    useNotificationStore.getState().cleanupOldNotifications();
    const pending = timers.current;
    return () => {
      for (const t of pending) clearTimeout(t);
      pending.clear();
    };
  }, []);

  const deliver = (notice: Notice) => {
    for (const queryKey of notice.refresh) void queryClient.invalidateQueries({ queryKey });
    const { addNotification } = useNotificationStore.getState();
    for (const record of notice.records) addNotification(record);
    const t = notice.toast;
    if (!t || !isMainWindow()) return;
    guard(t.key, () => {
      playNotificationSound();
      toast[t.kind](t.text, t.description ? { description: t.description } : undefined);
    });
  };

  useWebSocketMessage({
    onMessage: (message) => {
      const { notice, couldBeOwn } = noticeOf(message, OWN_WINDOW_MS);
      if (!notice) return;
      if (!couldBeOwn) return deliver(notice);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        const again = noticeOf(message, OWN_WINDOW_MS + OWN_ECHO_GRACE_MS).notice;
        if (again) deliver(again);
      }, OWN_ECHO_GRACE_MS);
      timers.current.add(timer);
    },
  });
  return null;
}
