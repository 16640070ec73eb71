import { useEffect, useRef } from "react";
import { listen } from "@/shell";

// The server's live messages reach every window as the shell event "websocket:message", each
// {type, data} with snake_case data keys.

export const WEBSOCKET_MESSAGE_EVENT = "websocket:message";

export type MessageData = Record<string, unknown>;
export interface RealtimeMessage {
  type: string;
  data: MessageData;
}

type Callback = (data: MessageData) => void;

export interface WebSocketMessageOptions {
  /** Every message, whole, before the callback of its type. */
  onMessage?: (message: RealtimeMessage) => void;
  onKasSaldoUpdated?: Callback;
  onKasTotalSisaUpdated?: Callback;
  onNotaCreated?: Callback;
  onNotaStatusChanged?: Callback;
  onNotaApproved?: Callback;
  onNotaRejected?: Callback;
  onNotaPaymentAdded?: Callback;
  onReflasCreated?: Callback;
  onReflasUpdated?: Callback;
  onReflasStatusChanged?: Callback;
  onUserOnline?: Callback;
  onUserOffline?: Callback;
  onUserPresenceList?: Callback;
}

type TypedCallback = Exclude<keyof WebSocketMessageOptions, "onMessage">;

/** The callback each message type goes to; the other types reach `onMessage` only. */
export const MESSAGE_CALLBACKS: Readonly<Record<string, TypedCallback>> = {
  "kas:saldo_updated": "onKasSaldoUpdated",
  "kas:total_sisa_updated": "onKasTotalSisaUpdated",
  "nota:created": "onNotaCreated",
  "nota:status_changed": "onNotaStatusChanged",
  "nota:approved": "onNotaApproved",
  "nota:rejected": "onNotaRejected",
  "nota:payment_added": "onNotaPaymentAdded",
  "reflas:created": "onReflasCreated",
  "reflas:updated": "onReflasUpdated",
  "reflas:status_changed": "onReflasStatusChanged",
  "user:online": "onUserOnline",
  "user:offline": "onUserOffline",
  "user:presence_list": "onUserPresenceList",
};

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The message an event carries, or null for anything but {type: text, data: object}. */
export function readMessage(payload: unknown): RealtimeMessage | null {
  if (!isObject(payload) || typeof payload.type !== "string" || payload.type === "" || !isObject(payload.data)) return null;
  return { type: payload.type, data: payload.data };
}

/** Hands one event to the options: `onMessage` first, then the callback of its type. */
export function dispatchMessage(payload: unknown, options: WebSocketMessageOptions): void {
  const message = readMessage(payload);
  if (!message) return;
  options.onMessage?.(message);
  if (message.type === "system:error") {
    console.error("[WebSocket] Server error:", message.data);
    return;
  }
  const name = Object.hasOwn(MESSAGE_CALLBACKS, message.type) ? MESSAGE_CALLBACKS[message.type] : undefined;
  if (name) options[name]?.(message.data);
}

/** The first of the names that holds a non-empty text; a value of another kind counts as missing. */
export function textField(data: MessageData, ...names: string[]): string | undefined {
  for (const n of names) {
    const v = data[n];
    if (typeof v === "string" && v !== "") return v;
  }
  return undefined;
}

/** The first of the names that holds a finite number. */
export function numberField(data: MessageData, ...names: string[]): number | undefined {
  for (const n of names) {
    const v = data[n];
    if (typeof v === "number" && Number.isFinite(v)) return v;
  }
  return undefined;
}

/** The id of the entity a message is about: the camelCase key, else the snake_case one. */
export function messageId(data: MessageData, camel: string, snake: string): string | undefined {
  return textField(data, camel, snake);
}

/** Listens for the component's lifetime; the latest options are used without listening again. */
export function useWebSocketMessage(options: WebSocketMessageOptions): void {
  const current = useRef(options);
  useEffect(() => {
    current.current = options;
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

export interface NotaWebSocketOptions {
  onCreated?: Callback;
  onStatusChanged?: Callback;
  onApproved?: Callback;
  onPaymentAdded?: Callback;
}

/** The server's nota messages for the component's lifetime. */
export function useNotaWebSocket(o: NotaWebSocketOptions): void {
  useWebSocketMessage({
    onNotaCreated: o.onCreated,
    onNotaStatusChanged: o.onStatusChanged,
    onNotaApproved: o.onApproved,
    onNotaPaymentAdded: o.onPaymentAdded,
  });
}

export interface ReflasWebSocketOptions {
  onCreated?: Callback;
  onUpdated?: Callback;
  onStatusChanged?: Callback;
}

/** The server's delivery messages for the component's lifetime. */
export function useReflasWebSocket(o: ReflasWebSocketOptions): void {
  useWebSocketMessage({ onReflasCreated: o.onCreated, onReflasUpdated: o.onUpdated, onReflasStatusChanged: o.onStatusChanged });
}
