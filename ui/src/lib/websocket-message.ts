import { useEffect, useRef } from "react";
import { listen } from "@/shell";

// The server's realtime messages as the back end forwards them ("websocket:message").

export type WebSocketHandlers = Record<string, (data: Record<string, unknown>) => void>;

export function useWebSocketMessage(handlers: WebSocketHandlers): void {
  const ref = useRef(handlers);
  useEffect(() => {
    ref.current = handlers;
  });
  useEffect(() => {
    let stop: (() => void) | undefined;
    let alive = true;
    void listen<{ type?: unknown; data?: unknown }>("websocket:message", (e) => {
      const type = e.payload?.type;
      if (typeof type !== "string") return;
      const data = e.payload?.data;
      ref.current[type]?.(typeof data === "object" && data !== null ? (data as Record<string, unknown>) : {});
    })
      .then((u) => (alive ? (stop = u) : u()))
      .catch(() => {});
    return () => {
      alive = false;
      stop?.();
    };
  }, []);
}

/** The nota id a message names (`notaId`, else `nota_id`). */
export function messageNotaId(data: Record<string, unknown>): string | undefined {
  const id = data.notaId ?? data.nota_id;
  return typeof id === "string" ? id : undefined;
}
