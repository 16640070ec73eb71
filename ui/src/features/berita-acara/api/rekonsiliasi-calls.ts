import { CallError } from "@/shell/errors";
import { readRestReply, restFetch, restRead, toQueryString, type RestInit } from "@/lib/rest";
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
  const rows = await restRead<unknown>(`/salah-bayar${query}`);
  return Array.isArray(rows) ? (rows as MissingPayment[]) : [];
}

async function duplicateCall<T>(path: string, init: RestInit = {}): Promise<T> {
  const reply = await restFetch(path, init);
  try {
    return await readRestReply<T>(reply);
  } catch (error) {
    // A bare status says nothing to the user; the kind stays.
    if (error instanceof CallError && error.message === `HTTP ${reply.status}`) throw new CallError(DUPLICATE_FALLBACK, error.kind);
    throw error;
  }
}

const baPath = (id: string, tail: string) => `/berita-acara/${encodeURIComponent(id)}${tail}`;

export function checkDuplicate(baId: string): Promise<DuplicateCheck> {
  return duplicateCall<DuplicateCheck>(baPath(baId, "/check-duplicate"));
}

export async function deleteDuplicate(baId: string, idempotencyKey: string): Promise<void> {
  await duplicateCall(baPath(baId, "/duplicate"), { method: "DELETE", key: idempotencyKey });
}

export function mergeDuplicates(targetId: string, sourceBaIds: string[], idempotencyKey: string): Promise<MergeResult> {
  return duplicateCall<MergeResult>(baPath(targetId, "/merge-duplicates"), {
    method: "POST",
    key: idempotencyKey,
    body: JSON.stringify({ sourceBaIds }),
  });
}
