import { useWebSocketMessage, type MessageData } from "@/lib/realtime";

export interface ReflasWebSocketCallbacks {
  onCreated?: (data: MessageData) => void;
  onUpdated?: (data: MessageData) => void;
  onStatusChanged?: (data: MessageData) => void;
}

/** The server's delivery messages for the component's lifetime. */
export function useReflasWebSocket(cb: ReflasWebSocketCallbacks): void {
  useWebSocketMessage({
    "reflas:created": (d) => cb.onCreated?.(d),
    "reflas:updated": (d) => cb.onUpdated?.(d),
    "reflas:status_changed": (d) => cb.onStatusChanged?.(d),
  });
}
