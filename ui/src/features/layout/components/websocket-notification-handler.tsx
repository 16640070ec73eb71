import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { isLocalAction } from "@/lib/local-actions";
import { playNotificationSound } from "@/lib/notification-sound";
import { useWebSocketMessage } from "@/lib/realtime";
import { RIGHTS } from "@/lib/rights";
import { toast } from "@/lib/toast";
import { useToastDedupe } from "@/lib/toast-dedupe";
import { isMainWindow } from "@/lib/windows";
import { useAuthStore } from "@/stores/auth-store";
import { useNotificationStore } from "@/stores/notification-store";
import { noticeFor } from "../lib/realtime-notices";

/**
 * Mounted once per signed-in window: other users' changes become in-app records, a toast and a
 * beep. Every window gets every message, so only the main window toasts and beeps; the others
 * add the same records (the shared list keeps one) and refresh their reads.
 */
export function WebSocketNotificationHandler() {
  const queryClient = useQueryClient();
  const guard = useToastDedupe();

  useEffect(() => {
    useNotificationStore.getState().cleanupOldNotifications();
  }, []);

  useWebSocketMessage({
    onMessage: (message) => {
      const auth = useAuthStore.getState();
      const notice = noticeFor(message, {
        userId: auth.user?.id,
        canApprove: auth.hasPermission(RIGHTS.nota.approve),
        isOwn: (type, id) => isLocalAction(type, id),
      });
      if (!notice) return;
      for (const queryKey of notice.refresh) void queryClient.invalidateQueries({ queryKey });
      const { addNotification } = useNotificationStore.getState();
      for (const record of notice.records) addNotification(record);
      const t = notice.toast;
      if (!t || !isMainWindow()) return;
      guard(t.key, () => {
        playNotificationSound();
        toast[t.kind](t.text, t.description ? { description: t.description } : undefined);
      });
    },
  });
  return null;
}
