import { invoke } from "@/shell";
import { estimatePageMeta, type Paged } from "@/lib/paging";
import type { CreateNotaArgs } from "./create-nota-args";
import type { Nota, NotaApproval, NotaListParams } from "./types";
import { CallError } from "@/shell/errors";

export { buildCreateNotaArgs, readFileAsBase64, uploadPhotoFile } from "./create-nota-args";

// Every screen reaches the nota and payment commands through this object. It keeps no state and
// passes a command's refusal on unchanged, for the query cache's failure policy.

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
const orNull = <T>(v: T | undefined | null | ""): T | null => (v === undefined || v === null || v === "" ? null : v);

export function getApprovalNote(a: Pick<NotaApproval, "catatan" | "note" | "revisionNote">): string | null {
  return a.catatan || a.note || a.revisionNote || null;
}

const EMBEDDED = ["supplier", "items", "potongan", "pembayaran", "revisions", "totalHarusBayar", "sisaBelumBayar", "totalPendingPayments"] as const;

/** One shape of nota whatever the server or the local copy sent: `_embed` folded in. */
export function normalizeNota(raw: unknown): Nota {
  const nota = (isObject(raw) ? raw : {}) as unknown as Nota;
  const embed = isObject(nota._embed) ? nota._embed : undefined;
  const source = embed ? embed.approvals : nota.approvals;
  const approvals = Array.isArray(source)
    ? (source as NotaApproval[]).map((a) => ({ ...a, catatan: getApprovalNote(a ?? {}) }))
    : undefined;
  if (!embed) return { ...nota, approvals };
  const out: Json = { ...nota };
  for (const key of EMBEDDED) if (embed[key] !== undefined) out[key] = embed[key];
  out.approvals = approvals;
  return out as unknown as Nota;
}

/** The filters object of `get_notas`, in its order; null when nothing is set. */
export function notaListFilters(p: NotaListParams = {}): Json | null {
  const out: Json = {};
  for (const key of ["search", "supplierId", "status", "tanggalFrom", "tanggalTo"] as const) if (p[key]) out[key] = p[key];
  for (const key of ["needMyApproval", "isOfflinePayment", "needsVerification", "printed"] as const)
    if (p[key] !== undefined && p[key] !== null) out[key] = p[key];
  for (const key of ["page", "limit", "sortBy", "sortOrder"] as const) if (p[key]) out[key] = p[key];
  return Object.keys(out).length === 0 ? null : out;
}

export interface PaymentInput {
  tanggalBayar: string;
  jumlahBayar: number;
  metodeBayar: string;
  keterangan?: string | null;
  buktiTransfer?: string | null;
  anggapLunas?: boolean | null;
}

export interface VerifyPembayaranInput {
  pembayaranId?: string | null;
  jumlahBayar?: number | null;
  metodeBayar?: string | null;
  bankAccountId?: string | null;
  jenisTransfer?: string | null;
  companyBankAccountId?: string | null;
  tanggalBayar?: string | null;
  keterangan?: string | null;
  potongan?: unknown[] | null;
  anggapLunas?: boolean | null;
  buktiFotoBase64: string;
  /** The user's action (see `@/lib/action-key`). */
  idempotencyKey?: string | null;
}

/** What the server answers for a verified payment. */
export interface VerifyPembayaranResult {
  newTotalTerbayar?: number;
  newStatus?: string;
  pembayaranId?: string;
  verifiedAt?: string;
  warning?: string;
  [key: string]: unknown;
}

/** The deliveries' list reader, as `checkNoReflasExists` uses it. */
export type ReflasSearch = (options: { search: string; limit: number }) => Promise<{ data: { noReflas?: string | null }[] }>;

// The generated command types leave optional keys as `?: T`; these calls send null for "absent"
// as the back end expects, so the argument objects are passed through this one cast.
const args = <T>(o: Json): T => o as T;

export const notaService = {
  async getNotas(params: NotaListParams = {}): Promise<Paged<Nota>> {
    const answer = await invoke("get_notas", args({ id: null, filters: notaListFilters(params) }));
    const data = (Array.isArray(answer) ? answer : []).map(normalizeNota);
    return { data, meta: estimatePageMeta(params.page, params.limit, data.length) };
  },

  async getNotaById(notaId: string): Promise<Nota> {
    const answer = await invoke("get_notas", args({ id: notaId, filters: null }));
    if (!Array.isArray(answer) || answer.length === 0) throw new CallError("Nota not found", "not_found");
    return normalizeNota(answer[0]);
  },

  /** `createArgs` as `buildCreateNotaArgs` makes it; `key` names the user's action. */
  createNota(createArgs: CreateNotaArgs, key?: string) {
    return invoke("create_nota", args({ args: createArgs, idempotencyKey: key ?? null }));
  },

  /**
   * Whether a delivery number is taken already, read through the deliveries' own list reader
   * (handed in by the caller: this feature does not reach into the deliveries feature). Never
   * fails: a failed read answers false.
   */
  async checkNoReflasExists(noReflas: string, searchReflas: ReflasSearch): Promise<{ exists: boolean }> {
    try {
      const { data } = await searchReflas({ search: noReflas, limit: 1 });
      const wanted = noReflas.toLowerCase();
      return { exists: data.some((r) => typeof r.noReflas === "string" && r.noReflas.toLowerCase() === wanted) };
    } catch (error) {
      console.error("[NOTA-SERVICE] Error checking noReflas exists:", error);
      return { exists: false };
    }
  },

  /** `updatedAt` is the nota's as the approver saw it: a nota changed since is refused. */
  approveNota(notaId: string, data: { catatan?: string | null; updatedAt?: string | null }, userId: string, key?: string) {
    return invoke(
      "approve_nota",
      args({ notaId, userId, catatan: orNull(data.catatan), updatedAt: orNull(data.updatedAt), idempotencyKey: key ?? null }),
    );
  },
  rejectNota(notaId: string, data: { catatan: string }, userId: string, key?: string) {
    return invoke("reject_nota", args({ notaId, userId, catatan: data.catatan, idempotencyKey: key ?? null }));
  },
  requestRevisionNota(notaId: string, data: { catatan: string }, userId: string, key?: string) {
    return invoke("request_revision_nota", args({ notaId, userId, catatan: data.catatan, idempotencyKey: key ?? null }));
  },
  submitRevisionNota(notaId: string, userId: string, key?: string) {
    return invoke("submit_revision_nota", args({ notaId, userId, idempotencyKey: key ?? null }));
  },
  markApprovalComplete(notaId: string, userId: string, key?: string) {
    return invoke("mark_approval_complete", args({ notaId, userId, idempotencyKey: key ?? null }));
  },

  /** Never fails: a missed print mark is only logged. */
  async markPrinted(notaId: string): Promise<void> {
    try {
      await invoke("mark_nota_printed", { notaId });
    } catch (error) {
      console.error("[NOTA] markPrinted gagal (diabaikan):", error);
    }
  },

  addPayment(notaId: string, data: PaymentInput) {
    return invoke(
      "add_payment",
      args({
        notaId,
        tanggalBayar: data.tanggalBayar,
        jumlahBayar: data.jumlahBayar,
        metodeBayar: data.metodeBayar,
        keterangan: orNull(data.keterangan),
        buktiTransfer: orNull(data.buktiTransfer),
        anggapLunas: data.anggapLunas ?? null,
      }),
    );
  },

  async verifyPembayaran(notaId: string, data: VerifyPembayaranInput): Promise<VerifyPembayaranResult> {
    const answer = await invoke(
      "verify_pembayaran",
      args({
        notaId,
        pembayaranId: data.pembayaranId ?? null,
        jumlahBayar: data.jumlahBayar ?? null,
        metodeBayar: data.metodeBayar ?? null,
        bankAccountId: data.bankAccountId ?? null,
        jenisTransfer: data.jenisTransfer ?? null,
        companyBankAccountId: data.companyBankAccountId ?? null,
        tanggalBayar: data.tanggalBayar ?? null,
        keterangan: data.keterangan ?? null,
        potongan: data.potongan ?? null,
        anggapLunas: data.anggapLunas ?? null,
        buktiFotoBase64: data.buktiFotoBase64,
        idempotencyKey: data.idempotencyKey ?? null,
      }),
    );
    return (isObject(answer) ? answer : {}) as VerifyPembayaranResult;
  },

  updateNota(notaId: string, data: unknown) {
    return invoke("update_nota", { notaId, data });
  },
  addNotaItems(notaId: string, reflasIds: string[]) {
    return invoke("add_nota_items", { notaId, reflasIds });
  },
  removeNotaItem(notaId: string, itemId: string) {
    return invoke("remove_nota_item", { notaId, itemId });
  },
  koreksiRemoveItem(notaId: string, itemId: string, catatan?: string | null, key?: string) {
    return invoke("koreksi_remove_item", args({ notaId, itemId, catatan: catatan ?? null, idempotencyKey: key ?? null }));
  },
  koreksiAddItems(notaId: string, reflasIds: string[], catatan?: string | null, key?: string) {
    return invoke("koreksi_add_items", args({ notaId, reflasIds, catatan: catatan ?? null, idempotencyKey: key ?? null }));
  },
  getKoreksiHistory(notaId: string) {
    return invoke("get_koreksi_history", { notaId });
  },
  koreksiMetodePembayaran(
    notaId: string,
    pembayaranId: string,
    data: { metodeBayarBaru: string; bankAccountId?: string | null; catatan: string },
    key?: string,
  ) {
    return invoke(
      "koreksi_metode_pembayaran",
      args({
        notaId,
        pembayaranId,
        metodeBayarBaru: data.metodeBayarBaru,
        bankAccountId: data.bankAccountId ?? null,
        catatan: data.catatan,
        idempotencyKey: key ?? null,
      }),
    );
  },
  deleteNota(notaId: string) {
    return invoke("delete_nota", { notaId });
  },
};
