import { apiUrl } from "@/lib/errors";
import { readRestReply, restAuthHeaders, toQueryString } from "@/lib/rest";
import type { MergeCandidate } from "../lib/rekonsiliasi-rules";

// The reconciliation screen's direct calls to the server: the BA's open wrong payments and the
// duplicate check with its two actions. Every id goes into the path as one encoded segment.

export interface MissingPayment {
  id: string;
  supplierNama?: string | null;
  noReflas?: string | null;
  tanggalReflas?: string | null;
  nominal?: number | null;
}

export interface DuplicateCheck {
  current?: MergeCandidate & { canDelete?: boolean };
  duplicates?: (MergeCandidate & { periodeSama?: boolean; sharedNoReflas?: string[] })[];
  itemOverlaps?: { id: string; sharedNoReflas?: string[]; periodeAwal?: string; periodeAkhir?: string; createdByNama?: string | null; statusRekonsiliasi?: string }[];
}

export interface MergeResult {
  movedItems?: number;
  dedupedItems?: number;
  deletedSources?: string[];
}

const DUPLICATE_FALLBACK = "Terjadi kesalahan. Silakan coba lagi.";

/** The open "missing" wrong payments of one BA. */
export async function listMissingPayments(baId: string): Promise<MissingPayment[]> {
  const query = toQueryString({ beritaAcaraId: baId, jenisKesalahan: "missing", status: "open" });
  const rows = await readRestReply<unknown>(await fetch(apiUrl(`/salah-bayar${query}`), { headers: restAuthHeaders() }));
  return Array.isArray(rows) ? (rows as MissingPayment[]) : [];
}

async function duplicateCall<T>(path: string, init: RequestInit = {}): Promise<T> {
  const reply = await fetch(apiUrl(path), { ...init, headers: { ...restAuthHeaders(), ...(init.headers ?? {}) } });
  try {
    return await readRestReply<T>(reply);
  } catch (error) {
    const text = error instanceof Error ? error.message.trim() : "";
    throw new Error(text === "" || text === `HTTP ${reply.status}` ? DUPLICATE_FALLBACK : text, { cause: error });
  }
}

const baPath = (id: string, tail: string) => `/berita-acara/${encodeURIComponent(id)}${tail}`;

export function checkDuplicate(baId: string): Promise<DuplicateCheck> {
  return duplicateCall<DuplicateCheck>(baPath(baId, "/check-duplicate"));
}

export async function deleteDuplicate(baId: string, idempotencyKey: string): Promise<void> {
  await duplicateCall(baPath(baId, "/duplicate"), { method: "DELETE", headers: { "Idempotency-Key": idempotencyKey } });
}

export function mergeDuplicates(targetId: string, sourceBaIds: string[], idempotencyKey: string): Promise<MergeResult> {
  return duplicateCall<MergeResult>(baPath(targetId, "/merge-duplicates"), {
    method: "POST",
    headers: { "Idempotency-Key": idempotencyKey },
    body: JSON.stringify({ sourceBaIds }),
  });
}
