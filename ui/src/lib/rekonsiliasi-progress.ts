import { useQueryClient, type QueryKey } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { listen } from "@/shell";
import { isObject, numberField, readMessage, textField, WEBSOCKET_MESSAGE_EVENT, type MessageData } from "./realtime";

// A berita acara's reconciliation as the server reports it, item by item. The event carries the
// snake_case names (ba_id, total_items, …); the camelCase ones are read after them.

export interface RekonsiliasiProgress {
  status: string;
  totalItems: number;
  currentItem: number;
  message: string;
  item: unknown;
}

export interface ProgressItem {
  noReflas: string;
  status: string;
  nettoBA: unknown;
  nettoSistem: unknown;
}

export interface BaItemStatus {
  status: unknown;
  nettoSistem: unknown;
  reflasId: unknown;
  reflasSupplierNama: unknown;
  reflasTanggal: unknown;
  reflasNoReflas: unknown;
  reflasPtId: null;
  reflasPtNama: null;
  reflasMillId: null;
  reflasMillKode: null;
  reflasMillNama: null;
}

export interface RekonsiliasiState {
  rekonsiliasiProgress: RekonsiliasiProgress | null;
  progressItems: ProgressItem[];
  baItemsStatus: Record<string, BaItemStatus>;
}

export const CLEAR_AFTER_COMPLETED_MS = 3000;

export const emptyRekonsiliasi = (): RekonsiliasiState => ({ rekonsiliasiProgress: null, progressItems: [], baItemsStatus: {} });

/** The state after one progress message of this BA; the same state for another BA's message. */
export function applyProgress(state: RekonsiliasiState, d: MessageData, baId: string): RekonsiliasiState {
  const messageBa = textField(d, "ba_id", "baId");
  if (messageBa !== undefined && messageBa !== baId) return state;
  const status = textField(d, "status") ?? "checking";
  const next: RekonsiliasiState = {
    ...state,
    rekonsiliasiProgress: {
      status,
      totalItems: numberField(d, "total_items", "totalItems") ?? 0,
      currentItem: numberField(d, "current_item", "currentItem") ?? 0,
      message: textField(d, "message") ?? "",
      item: d.item,
    },
  };
  const item = isObject(d.item) ? d.item : null;
  const noReflas = item ? textField(item, "noReflas") : undefined;
  if (!item || !noReflas) return next;
  const entry: ProgressItem = { noReflas, status, nettoBA: item.nettoBA, nettoSistem: item.nettoSistem };
  const at = state.progressItems.findIndex((p) => p.noReflas === noReflas);
  next.progressItems = at >= 0 ? state.progressItems.map((p, i) => (i === at ? entry : p)) : [...state.progressItems, entry];
  const reflas = isObject(item.reflas) ? item.reflas : {};
  const itemStatus: BaItemStatus = {
    status: d.status,
    nettoSistem: item.nettoSistem,
    reflasId: item.reflasId,
    reflasSupplierNama: reflas.supplierNama,
    reflasTanggal: reflas.tanggalReflas,
    reflasNoReflas: reflas.noReflas,
    reflasPtId: null,
    reflasPtNama: null,
    reflasMillId: null,
    reflasMillKode: null,
    reflasMillNama: null,
  };
  next.baItemsStatus = { ...state.baItemsStatus, [textField(item, "baItemId") ?? noReflas]: itemStatus, [noReflas]: itemStatus };
  return next;
}

/** Whether a "ba:reconciled" message is about this BA. */
export function reconciledHere(d: MessageData, baId: string): boolean {
  return textField(d, "berita_acara_id", "beritaAcaraId", "ba_id", "baId") === baId;
}

/** The progress as a whole percentage; 0 while the total is unknown. */
export function progressPercent(p: RekonsiliasiProgress | null): number {
  return p && p.totalItems > 0 ? Math.round((p.currentItem / p.totalItems) * 100) : 0;
}

/** A run is under way: a progress exists that is not "completed". */
export function isReconciling(p: RekonsiliasiProgress | null): boolean {
  return p !== null && p.status !== "completed";
}

/**
 * The live progress of BA `baId`'s reconciliation. `refreshKeys` are the reads a finished run
 * changes (the BA, the BA lists, the deliveries); the screen seeds `baItemsStatus` from its
 * loaded BA through `setBaItemsStatus`.
 */
export function useRekonsiliasiProgress(baId: string, refreshKeys: readonly QueryKey[]) {
  const queryClient = useQueryClient();
  const [state, setState] = useState<RekonsiliasiState>(emptyRekonsiliasi);
  const keys = useRef(refreshKeys);
  useEffect(() => {
    keys.current = refreshKeys;
  });

  useEffect(() => {
    let stop: (() => void) | undefined;
    let gone = false;
    let clearTimer: ReturnType<typeof setTimeout> | undefined;
    const refresh = () => {
      for (const queryKey of keys.current) void queryClient.invalidateQueries({ queryKey });
    };
    const onEvent = (payload: unknown) => {
      const m = readMessage(payload);
      if (!m) return;
      if (m.type === "ba:reconciled") {
        if (reconciledHere(m.data, baId)) refresh();
        return;
      }
      if (m.type !== "ba:rekonsiliasi_progress") return;
      const mine = textField(m.data, "ba_id", "baId");
      if (mine !== undefined && mine !== baId) return;
      setState((s) => applyProgress(s, m.data, baId));
      if (textField(m.data, "status") === "completed") {
        refresh();
        clearTimeout(clearTimer);
        clearTimer = setTimeout(() => {
          if (!gone) setState((s) => ({ ...s, rekonsiliasiProgress: null, progressItems: [] }));
        }, CLEAR_AFTER_COMPLETED_MS);
      }
    };
    void listen<unknown>(WEBSOCKET_MESSAGE_EVENT, (e) => onEvent(e.payload)).then(
      (unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      },
      () => {},
    );
    return () => {
      gone = true;
      clearTimeout(clearTimer);
      stop?.();
    };
  }, [baId, queryClient]);

  const setBaItemsStatus = (items: Record<string, BaItemStatus>) => setState((s) => ({ ...s, baItemsStatus: items }));
  return { ...state, setBaItemsStatus };
}
