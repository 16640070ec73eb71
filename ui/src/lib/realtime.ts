import { useEffect, useRef } from "react";
import { listen } from "@/shell";

// The server's live messages reach every window as the shell event "websocket:message", each
// {type, data} with snake_case data keys.

export const WEBSOCKET_MESSAGE_EVENT = "websocket:message";

export type MessageData = Record<string, unknown>;
export type MessageHandlers = Partial<Record<string, (data: MessageData) => void>>;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Calls the handler of a message's `type` with its `data`; anything malformed is dropped. */
export function dispatchMessage(payload: unknown, handlers: MessageHandlers): void {
  if (!isObject(payload) || typeof payload.type !== "string") return;
  const handler = handlers[payload.type];
  if (handler) handler(isObject(payload.data) ? payload.data : {});
}

/** The id of the entity a message is about: the camelCase key, else the snake_case one. */
export function messageId(data: MessageData, camel: string, snake: string): string | undefined {
  const v = data[camel] ?? data[snake];
  return typeof v === "string" && v !== "" ? v : undefined;
}

/** Listens for the component's lifetime; the latest handlers are used without listening again. */
export function useWebSocketMessage(handlers: MessageHandlers): void {
  const current = useRef(handlers);
  useEffect(() => {
    current.current = handlers;
  });
  useEffect(() => {
    let stop: (() => void) | undefined;
    let gone = false;
    void listen<unknown>(WEBSOCKET_MESSAGE_EVENT, (e) => dispatchMessage(e.payload, current.current)).then(
      (unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      },
      () => {},
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
}
