// How the sync page names what the queue and the conflict list store: the tables under their
// stored names (plural, as the local store has them), the operations as the queue writes them
// (INSERT, UPDATE, DELETE; the lower-case words of older rows too), the statuses, reasons and
// short ids.

const TABLE_LABELS: Readonly<Record<string, string>> = {
  notas: "Nota",
  nota: "Nota",
  nota_items: "Item Nota",
  nota_approvals: "Approval Nota",
  reflas: "Reflas",
  reflas_bulk: "Reflas (Bulk)",
  kas: "Kas",
  transaksi_kas: "Transaksi Kas",
  buku_kas: "Buku Kas",
  modal: "Modal",
  kredits: "Kredit",
  kredit: "Kredit",
  pelunasan_kredits: "Pelunasan Kredit",
  berita_acaras: "Berita Acara",
  berita_acara: "Berita Acara",
  berita_acara_items: "Item Berita Acara",
  pembayarans: "Pembayaran",
  pembayaran: "Pembayaran",
  pembayaran_mill_manual: "Pembayaran Mill",
  mills: "Mill",
  mill: "Mill",
  perusahaan: "PT",
  suppliers: "Relasi",
  supplier_bank_accounts: "Rekening Relasi",
  supplier_default_insentif: "Insentif Relasi",
  bank_accounts: "Bank Account",
  jenis_potongans: "Jenis Potongan",
  potongans: "Potongan",
  harga_tbs: "Harga TBS",
  harga_tbs_history: "Riwayat Harga TBS",
  harga_brondolan: "Harga Brondolan",
  harga_berat_mentah: "Harga Berat Mentah",
  mill_pajak_rates: "PPN/PPH Mill",
  invoices: "Invoice",
  faktur_pajaks: "Faktur Pajak",
  kategori_transaksis: "Kategori Transaksi",
  kategori_alokasi_modal: "Kategori Alokasi Modal",
  transaksi_history: "Riwayat Transaksi",
};

/** The table's name for people; a table without one is shown as stored. */
export function tableLabel(table: string): string {
  return (Object.hasOwn(TABLE_LABELS, table) && TABLE_LABELS[table]) || table;
}

const OPERATION_LABELS: Readonly<Record<string, string>> = {
  insert: "Buat",
  create: "Buat",
  update: "Update",
  delete: "Hapus",
};

/** "Buat", "Update" or "Hapus" whatever the case the row was queued with; another text unchanged. */
export function operationLabel(operation: string): string {
  const key = operation.toLowerCase();
  return (Object.hasOwn(OPERATION_LABELS, key) && OPERATION_LABELS[key]) || operation;
}

export type StatusTone = "synced" | "pending" | "syncing" | "failed" | "conflict" | "other";

/** The badge of a queue status: its tone and its words. */
export function statusBadge(status: string): { tone: StatusTone; text: string } {
  switch (status) {
    case "completed":
    case "synced":
      return { tone: "synced", text: "Tersinkronisasi" };
    case "pending":
      return { tone: "pending", text: "Menunggu" };
    case "syncing":
      return { tone: "syncing", text: "Menyinkronkan" };
    case "failed":
      return { tone: "failed", text: "Gagal" };
    case "conflict":
      return { tone: "conflict", text: "Konflik" };
    default:
      return { tone: "other", text: status };
  }
}

/**
 * The badge of one open queue row as it is: another user's change waits for that user's
 * session, and a change that failed as often as the push tries is not sent again on its own.
 */
export function operationBadge(op: Pick<SyncOperation, "status" | "otherUser" | "givenUp">): {
  tone: StatusTone;
  text: string;
} {
  if (op.otherUser) return { tone: "pending", text: "Menunggu login pemiliknya" };
  if (op.status === "failed" && op.givenUp) return { tone: "failed", text: "Gagal, tidak dicoba otomatis lagi" };
  return statusBadge(op.status);
}

const API_CONFLICT = "api_conflict:";

/** The server's reason of a conflict, without the push's prefix. */
export function conflictReason(conflictType: string): string {
  if (conflictType.startsWith(API_CONFLICT)) return conflictType.slice(API_CONFLICT.length);
  return conflictType || "Unknown conflict";
}

/** The first 8 characters of an id and "..."; "N/A" for none. */
export function shortRecordId(id: string): string {
  return id ? `${id.slice(0, 8)}...` : "N/A";
}

/** "Nota (1b2c3d4e...)". */
export function entityText(entityType: string, entityId: string): string {
  return `${tableLabel(entityType)} (${entityId.slice(0, 8)}...)`;
}

/** "3x" for a row tried again; nothing for one never retried. */
export function retryText(retryCount: number): string {
  return retryCount > 0 ? `${retryCount}x` : "";
}

/** The success toast of "Sync Sekarang" from the trigger's answer. */
export function syncResultText(answer: unknown): string {
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  if (typeof a.syncedCount === "number") {
    const failed = typeof a.failedCount === "number" && a.failedCount > 0 ? `, ${a.failedCount} gagal` : "";
    const conflicts =
      typeof a.conflictCount === "number" && a.conflictCount > 0
        ? `, ${a.conflictCount} konflik (lihat daftar konflik)`
        : "";
    return `Sync berhasil: ${a.syncedCount} data tersinkronisasi${failed}${conflicts}`;
  }
  return typeof a.message === "string" && a.message ? a.message : "Sync selesai";
}

/**
 * What clearing the queue costs, said before the user confirms: the changes that never reached
 * the server are lost; those being sent right now stay.
 */
export function clearQueueWarning(counts: { pending: number; failed: number; syncing: number; others?: number }): string[] {
  const others = Math.max(0, counts.others ?? 0);
  const unsent = Math.max(0, counts.pending + counts.failed - others);
  const lines = [
    unsent > 0
      ? `${unsent} perubahan yang belum terkirim ke server akan hilang.`
      : "Tidak ada perubahan yang belum terkirim ke server.",
  ];
  if (counts.syncing > 0) lines.push(`${counts.syncing} perubahan yang sedang dikirim tidak ikut dihapus.`);
  if (others > 0) lines.push(`${others} perubahan milik pengguna lain tidak ikut dihapus.`);
  return lines;
}

export interface ConflictRow {
  id: string;
  conflictType: string;
  recordId: string;
  tableName: string;
  localUpdated: string;
}

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

/** A conflict as the table shows it: the camelCase key first, the stored snake_case key second. */
export function readConflict(item: unknown, index: number): ConflictRow {
  const c = (typeof item === "object" && item !== null ? item : {}) as Record<string, unknown>;
  const pick = (camel: string, snake: string) => text(c[camel]) || text(c[snake]);
  return {
    id: typeof c.id === "number" || typeof c.id === "string" ? String(c.id) : `row-${index}`,
    conflictType: pick("conflictType", "conflict_type"),
    recordId: pick("recordId", "record_id"),
    tableName: pick("tableName", "table_name"),
    localUpdated: pick("localUpdated", "local_updated"),
  };
}

export interface SyncOperation {
  id: string;
  entityType: string;
  entityId: string;
  operation: string;
  status: string;
  retryCount: number;
  createdAt: string;
  error: string;
  otherUser: boolean;
  givenUp: boolean;
}

export interface SyncStatusReport {
  isOnline: boolean;
  pendingOperations: number;
  failedOperations: number;
  conflictOperations: number;
  lastSyncTime: string | null;
  operations: SyncOperation[];
}

function num(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

/** The status report as the page reads it; a missing count is 0, a missing text empty. */
export function readStatusReport(answer: unknown): SyncStatusReport {
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const ops = Array.isArray(a.operations) ? a.operations : [];
  return {
    isOnline: a.isOnline === true,
    pendingOperations: num(a.pendingOperations),
    failedOperations: num(a.failedOperations),
    conflictOperations: num(a.conflictOperations),
    lastSyncTime: typeof a.lastSyncTime === "string" && a.lastSyncTime ? a.lastSyncTime : null,
    operations: ops.map((o, i) => {
      const r = (typeof o === "object" && o !== null ? o : {}) as Record<string, unknown>;
      return {
        id: text(r.id) || `op-${i}`,
        entityType: text(r.entityType),
        entityId: text(r.entityId),
        operation: text(r.operation),
        status: text(r.status),
        retryCount: num(r.retryCount),
        createdAt: text(r.createdAt),
        error: text(r.error),
        otherUser: r.otherUser === true,
        givenUp: r.givenUp === true,
      };
    }),
  };
}

/** The sync button: online, and something left to send or to send again. */
export function canSync(report: SyncStatusReport, running: boolean): boolean {
  return report.isOnline && !running && report.pendingOperations + report.failedOperations > 0;
}

/** Nothing waits and nothing failed: only then is everything on the server. */
export function allSynced(report: SyncStatusReport): boolean {
  return report.isOnline && report.pendingOperations === 0 && report.failedOperations === 0;
}
