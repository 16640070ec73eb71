// Windows of one application tell each other about approval decisions, so a list in another
// window reads its notas again without a reload.

export const NOTA_APPROVAL_CHANNEL = "cv-varlo-nota-approval";

export type NotaApprovalMessageType = "nota-approved" | "nota-rejected" | "nota-mark-complete";

export interface NotaApprovalMessage {
  type: NotaApprovalMessageType;
  notaId: string;
}

const available = () => typeof BroadcastChannel !== "undefined";

/** Never fails: a window that misses the message reads the nota on its next visit. */
export function postNotaApprovalBroadcast(message: NotaApprovalMessage): void {
  if (!available()) return;
  try {
    const channel = new BroadcastChannel(NOTA_APPROVAL_CHANNEL);
    channel.postMessage(message);
    channel.close();
  } catch {
    // nothing to tell the user: the other windows refresh on their own later
  }
}

/** Calls `onMessage` with the nota id of every well-formed message; answers the unsubscribe. */
export function subscribeNotaApprovalBroadcast(onMessage: (notaId: string) => void): () => void {
  if (!available()) return () => {};
  const channel = new BroadcastChannel(NOTA_APPROVAL_CHANNEL);
  channel.onmessage = (e: MessageEvent<unknown>) => {
    const d = e.data as { type?: unknown; notaId?: unknown } | null;
    if (d && typeof d === "object" && typeof d.type === "string" && d.type && typeof d.notaId === "string" && d.notaId) onMessage(d.notaId);
  };
  return () => channel.close();
}
