import { RIGHTS } from "@/lib/rights";
import type { Nota } from "../api/types";
import { getApprovalNote } from "../api/nota-service";
import { notaCreatorId } from "./labels";

// What the approval screen offers a user on one nota. The server checks every decision again;
// these rules only keep the screen from offering what it would refuse.

export interface ApprovalViewer {
  id?: string | null;
  permissions?: readonly string[] | null;
}

export interface ApprovalFlags {
  isCreator: boolean;
  isApprover: boolean;
  fullyApproved: boolean;
  canDecide: boolean;
  hasRevisionStep: boolean;
  openRevision: boolean;
  canReject: boolean;
  canApprove: boolean;
  allChecked: boolean;
  canMarkComplete: boolean;
  canEditItems: boolean;
  canRemoveItems: boolean;
}

const has = (user: ApprovalViewer | null | undefined, key: string) => !!user?.permissions?.includes(key);
const count = (v: number | null | undefined, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export const approvalCountOf = (n: Pick<Nota, "approvalCount">) => count(n.approvalCount, 0);
export const requiredApprovalsOf = (n: Pick<Nota, "requiredApprovals">) => count(n.requiredApprovals, 2);

export function isNotaCreator(nota: Pick<Nota, "createdBy">, user: ApprovalViewer | null | undefined): boolean {
  const creator = notaCreatorId(nota);
  return !!user?.id && !!creator && creator === user.id;
}

type Decidable = Pick<Nota, "createdBy" | "approvalCount" | "requiredApprovals" | "status">;

const WAITING = ["draft", "validasi_1", "validasi_2"];

/**
 * The list row's "Selesai" and the review window's "Tandakan Selesai": an approver who did not
 * make the nota, once it holds the required number of approvals from different approvers and
 * still waits for approval.
 */
export function canMarkCompleteRow(nota: Decidable, user: ApprovalViewer | null | undefined): boolean {
  return (
    has(user, RIGHTS.nota.approve) &&
    !isNotaCreator(nota, user) &&
    approvalCountOf(nota) >= requiredApprovalsOf(nota) &&
    WAITING.includes(nota.status ?? "")
  );
}

/**
 * `checked` counts the checked items (a split delivery is one item); `revisionRequested` is set
 * once this view has asked for a revision, before the nota is read again.
 */
export function approvalFlags(
  nota: Nota,
  user: ApprovalViewer | null | undefined,
  checked: number,
  revisionRequested = false,
): ApprovalFlags {
  const isCreator = isNotaCreator(nota, user);
  const isApprover = has(user, RIGHTS.nota.approve);
  const fullyApproved = approvalCountOf(nota) >= requiredApprovalsOf(nota);
  const canDecide = isApprover && !isCreator && !fullyApproved;
  const hasRevisionStep = (nota.approvals ?? []).some((a) => a?.status === "revision");
  const openRevision = revisionRequested || (nota.revisions ?? []).some((r) => !r?.submittedAt && !r?.resolvedAt);
  const items = nota.items?.length ?? 0;
  const canEditItems = isCreator && has(user, RIGHTS.nota.update) && nota.status === "draft";
  return {
    isCreator,
    isApprover,
    fullyApproved,
    canDecide,
    hasRevisionStep,
    openRevision,
    canReject: canDecide && openRevision,
    canApprove: canDecide && !openRevision,
    allChecked: !canDecide || items === 0 || checked >= items,
    canMarkComplete: canMarkCompleteRow(nota, user),
    canEditItems,
    canRemoveItems: canEditItems && items > 1,
  };
}

/** The notes of the open revision rounds, then those of the revision steps; each text once. */
export function revisionNotes(nota: Pick<Nota, "revisions" | "approvals">): string[] {
  const texts = [
    ...(nota.revisions ?? []).filter((r) => !r?.submittedAt && !r?.resolvedAt).map((r) => r?.note),
    ...(nota.approvals ?? []).filter((a) => a?.status === "revision").map((a) => getApprovalNote(a ?? {})),
  ];
  const out: string[] = [];
  for (const t of texts) {
    const s = typeof t === "string" ? t.trim() : "";
    if (s && !out.includes(s)) out.push(s);
  }
  return out;
}

/** The row numbers the notes name as "baris N". */
export function highlightedRows(notes: readonly string[]): Set<number> {
  const rows = new Set<number>();
  for (const note of notes) for (const m of note.matchAll(/baris\s+(\d+)/gi)) rows.add(Number(m[1]));
  return rows;
}

/** The label of a preview row in revision requests and removal questions. */
export function rowLabel(rowNumber: number, noReflas: string | null | undefined, millKode: string | null | undefined): string {
  return `Baris ${rowNumber} - No Seri ${noReflas || "-"} (${millKode || "-"})`;
}

/** The note a revision request sends: the typed note and the marked row, if any. */
export function revisionRequestNote(note: string, markedLabels: readonly string[]): string {
  const marked = markedLabels.length > 0 ? `\n\nItem yang ditandai revisi:\n${markedLabels.map((l, i) => `${i + 1}. ${l}`).join("\n")}` : "";
  return `${note}${marked}`.trim();
}
