import { useWebSocketMessage, type MessageData } from "@/lib/realtime";

export interface NotaWebSocketCallbacks {
  onCreated?: (data: MessageData) => void;
  onStatusChanged?: (data: MessageData) => void;
  onApproved?: (data: MessageData) => void;
  onPaymentAdded?: (data: MessageData) => void;
}

/** The server's nota messages for the component's lifetime. */
export function useNotaWebSocket(cb: NotaWebSocketCallbacks): void {
  useWebSocketMessage({
    "nota:created": (d) => cb.onCreated?.(d),
    "nota:status_changed": (d) => cb.onStatusChanged?.(d),
    "nota:approved": (d) => cb.onApproved?.(d),
    "nota:payment_added": (d) => cb.onPaymentAdded?.(d),
  });
}
