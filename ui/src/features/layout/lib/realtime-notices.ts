import type { QueryKey } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { numberField, textField, type MessageData, type RealtimeMessage } from "@/lib/realtime";
import type { NewNotification } from "@/stores/notification-store";

// What another user's change tells this user: the in-app records, the toast (with its beep) and
// the reads to refresh, one rule per message type. The echo of the user's own action and what the
// user did in another window are told to nobody.

export interface Toast {
  kind: "success" | "info";
  text: string;
  description?: string;
  /** Repeats of one key within 3 s show once. */
  key: string;
}

export interface Notice {
  records: NewNotification[];
  toast?: Toast;
  refresh: QueryKey[];
}

export interface Viewer {
  userId?: string;
  canApprove: boolean;
  /** Whether this user did `type` on `id` a moment ago. */
  isOwn: (type: string, id: string) => boolean;
}

const idGrouping = new Intl.NumberFormat("id-ID", { maximumFractionDigits: 0 });

// Camel first, then snake; a missing or blank text takes its default.
const read = (d: MessageData, camel: string, snake: string) => textField(d, camel, snake);
const userName = (d: MessageData, camel: string, snake: string) => read(d, camel, snake) ?? "Unknown";
const number = (d: MessageData, camel: string, snake: string) => read(d, camel, snake) ?? "N/A";
const supplier = (d: MessageData) => read(d, "supplierName", "supplier_name") ?? "Unknown Relasi";

interface Nota {
  id?: string;
  no: string;
}
const notaOf = (d: MessageData): Nota => ({ id: read(d, "notaId", "nota_id"), no: number(d, "noNota", "no_nota") });

type Rule = (d: MessageData, v: Viewer) => Notice | null;

const own = (v: Viewer, type: string, id: string | undefined) => id !== undefined && v.isOwn(type, id);
const notaMeta = (userId: string | undefined, username: string, n: Nota) => ({ userId, username, notaId: n.id, noNota: n.no });

const RULES: Record<string, Rule> = {
  "kas:total_sisa_updated": () => ({ records: [], refresh: [kasKeys.all] }),

  "reflas:created": (d, v) => {
    const reflasId = read(d, "reflasId", "reflas_id");
    if (own(v, "reflas_created", reflasId)) return null;
    const username = userName(d, "username", "username");
    const noReflas = number(d, "noReflas", "no_reflas");
    const supplierName = supplier(d);
    return {
      records: [
        {
          type: "reflas:created",
          title: "Reflas Baru",
          message: `${username} input reflas ${noReflas} supplier ${supplierName}`,
          actionUrl: "/reflas",
          metadata: { userId: read(d, "userId", "user_id"), username, reflasId, noReflas, supplierName },
        },
      ],
      toast: { kind: "success", text: `Reflas baru: ${noReflas}`, description: `Supplier: ${supplierName}`, key: `reflas:${reflasId ?? ""}` },
      refresh: [],
    };
  },

  "reflas:updated": (d, v) => {
    const reflasId = read(d, "reflasId", "reflas_id");
    if (own(v, "reflas_updated", reflasId)) return null;
    const noReflas = number(d, "noReflas", "no_reflas");
    return { records: [], toast: { kind: "info", text: `Reflas ${noReflas} telah diupdate`, key: `reflas:updated:${reflasId ?? ""}` }, refresh: [] };
  },

  "reflas:status_changed": (d) => {
    const reflasId = read(d, "reflasId", "reflas_id") ?? "";
    const newStatus = read(d, "newStatus", "new_status") ?? "";
    const noReflas = number(d, "noReflas", "no_reflas");
    return {
      records: [],
      toast: { kind: "info", text: `Status reflas ${noReflas} berubah menjadi ${newStatus}`, key: `reflas:status:${reflasId}:${newStatus}` },
      refresh: [],
    };
  },

  "nota:created": (d, v) => {
    const n = notaOf(d);
    if (own(v, "nota_created", n.id)) return null;
    const username = userName(d, "username", "username");
    const metadata = notaMeta(read(d, "userId", "user_id"), username, n);
    const records: NewNotification[] = [
      { type: "nota:created", title: "Nota Baru", message: `${username} buat nota ${n.no}`, actionUrl: `/nota/approval?notaId=${encodeURIComponent(n.id ?? "")}`, metadata },
    ];
    if (v.canApprove)
      records.push({
        type: "nota:approval_needed",
        title: "Nota Perlu Approval",
        message: `Ada nota yang perlu di-approval ${n.no} silahkan cek`,
        actionUrl: "/nota/approval",
        metadata,
      });
    return {
      records,
      toast: { kind: "success", text: `Nota baru: ${n.no}`, description: v.canApprove ? "Perlu approval" : undefined, key: `nota:created:${n.id ?? ""}` },
      refresh: [],
    };
  },

  "nota:rejected": (d, v) => {
    const n = notaOf(d);
    if (own(v, "nota_rejected", n.id)) return null;
    const by = read(d, "rejectedBy", "rejected_by");
    if (by !== undefined && by === v.userId) return null;
    const rejector = userName(d, "rejectorUsername", "rejector_username");
    return {
      records: [
        { type: "nota:rejected", title: "Nota Ditolak", message: `Nota ${n.no} telah ditolak oleh ${rejector}`, actionUrl: "/nota", metadata: notaMeta(by, rejector, n) },
      ],
      toast: { kind: "info", text: `Nota ${n.no} ditolak oleh ${rejector}`, key: `nota:rejected:${n.id ?? ""}` },
      refresh: [],
    };
  },

  "nota:approved": (d, v) => {
    const n = notaOf(d);
    if (own(v, "nota_approved", n.id)) return null;
    const by = read(d, "approvedBy", "approved_by");
    if (by !== undefined && by === v.userId) return null;
    const approver = userName(d, "approverUsername", "approver_username");
    return {
      records: [
        { type: "nota:approved", title: "Nota Di-approve", message: `Nota ${n.no} telah di-approve oleh ${approver}`, actionUrl: "/nota", metadata: notaMeta(by, approver, n) },
      ],
      toast: { kind: "info", text: `Nota ${n.no} di-approve oleh ${approver}`, key: `nota:approved:${n.id ?? ""}` },
      refresh: [],
    };
  },

  "nota:payment_added": (d, v) => {
    const n = notaOf(d);
    if (own(v, "payment_added", n.id)) return null;
    const amount = numberField(d, "jumlahBayar", "jumlah_bayar");
    return {
      records: [],
      toast: {
        kind: "info",
        text: `Pembayaran baru untuk nota ${n.no}`,
        description: amount === undefined ? undefined : `Jumlah: Rp${idGrouping.format(amount)}`,
        key: `nota:payment:${n.id ?? ""}`,
      },
      refresh: [],
    };
  },

  "nota:status_changed": (d, v) => {
    const n = notaOf(d);
    if (own(v, "nota_status_changed", n.id)) return null;
    const by = read(d, "changedBy", "changed_by");
    const revision = read(d, "newStatus", "new_status") === "draft" && read(d, "oldStatus", "old_status") !== "draft";
    if (!revision || (by !== undefined && by === v.userId)) return null;
    const username = userName(d, "username", "username");
    return {
      records: [
        { type: "nota:revision", title: "Nota Perlu Revisi", message: `Nota ${n.no} perlu direvisi oleh ${username}`, actionUrl: "/nota", metadata: notaMeta(by, username, n) },
      ],
      toast: { kind: "info", text: `Nota ${n.no} perlu direvisi`, key: `nota:revision:${n.id ?? ""}` },
      refresh: [],
    };
  },
};

/** What one message tells this user; null when it tells nothing. */
export function noticeFor(message: RealtimeMessage, viewer: Viewer): Notice | null {
  const rule = Object.hasOwn(RULES, message.type) ? RULES[message.type] : undefined;
  return rule ? rule(message.data, viewer) : null;
}
