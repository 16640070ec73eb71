import { useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { notaDecisionKeys } from "@/entities/nota/keys";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { LocalActionStore } from "@/lib/local-actions";
import { postNotaApprovalBroadcast, type NotaApprovalMessageType } from "@/lib/nota-approval-broadcast";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { notaService } from "../api/nota-service";
import { refreshAfterWrite } from "@/lib/write-refresh";

// Every approval decision of the screens: one call each, never sent twice on its own.

export type ApprovalDecision = "approve" | "reject" | "revision" | "submitRevision" | "markComplete";

interface DecisionRule {
  run: (input: DecisionInput, userId: string, key: string) => Promise<unknown>;
  ownActions: string[];
  broadcast?: NotaApprovalMessageType;
  success: string;
  failure: string;
}

const RULES: Record<ApprovalDecision, DecisionRule> = {
  approve: {
    run: (i, user, key) => notaService.approveNota(i.notaId, { catatan: i.catatan ?? null, updatedAt: i.updatedAt ?? null }, user, key),
    ownActions: ["nota_approved", "nota_status_changed"],
    broadcast: "nota-approved",
    success: "Nota berhasil di-approve",
    failure: "Gagal approve nota",
  },
  reject: {
    run: (i, user, key) => notaService.rejectNota(i.notaId, { catatan: i.catatan ?? "" }, user, key),
    ownActions: ["nota_rejected", "nota_status_changed"],
    broadcast: "nota-rejected",
    success: "Nota ditolak",
    failure: "Gagal menolak nota",
  },
  revision: {
    run: (i, user, key) => notaService.requestRevisionNota(i.notaId, { catatan: i.catatan ?? "" }, user, key),
    ownActions: ["nota_status_changed"],
    success: "Request revisi berhasil dikirim",
    failure: "Gagal request revisi",
  },
  submitRevision: {
    run: (i, user, key) => notaService.submitRevisionNota(i.notaId, user, key),
    ownActions: [],
    success: "Revisi berhasil diajukan. Menunggu approval admin.",
    failure: "Gagal mengajukan revisi",
  },
  markComplete: {
    run: (i, user, key) => notaService.markApprovalComplete(i.notaId, user, key),
    ownActions: ["nota_approved", "nota_status_changed"],
    broadcast: "nota-mark-complete",
    success: "Approval ditandakan selesai. Nota status: Siap Bayar",
    failure: "Gagal menandakan approval selesai",
  },
};

/** The approval refresh: every nota list, the approval lists and the mark, and the nota itself. */
export function refreshApproval(queryClient: QueryClient, notaId: string): Promise<unknown> {
  return refreshAfterWrite(queryClient, notaDecisionKeys(notaId));
}

export interface DecisionInput {
  decision: ApprovalDecision;
  notaId: string;
  catatan?: string | null;
  /** The nota's `updatedAt` as the approver saw it (approvals only). */
  updatedAt?: string | null;
}

/**
 * `onFailure` runs after the failure toast: a refused decision means the nota changed or the
 * screen offered what the server no longer allows, so the view reads it again.
 */
export function useNotaApprovalActions(onSuccess?: (input: DecisionInput) => void, onFailure?: (input: DecisionInput) => void) {
  const queryClient = useQueryClient();
  const keys = useActionKeys();
  const mutation = useMutation({
    mutationFn: async (input: DecisionInput) => {
      const user = useAuthStore.getState().user;
      if (!user?.id) throw new Error("User not authenticated");
      return RULES[input.decision].run(input, user.id, keys.keyFor(input));
    },
    onSettled: (_answer, error) => keys.settle(error ?? undefined),
    onSuccess: (_answer, input) => {
      const rule = RULES[input.decision];
      for (const type of rule.ownActions) LocalActionStore.setLocalAction(type, input.notaId);
      void refreshApproval(queryClient, input.notaId);
      if (rule.broadcast) postNotaApprovalBroadcast({ type: rule.broadcast, notaId: input.notaId });
      toast.success(rule.success);
      onSuccess?.(input);
    },
    onError: (error, input) => {
      toast.error(getErrorMessage(error, RULES[input.decision].failure));
      onFailure?.(input);
    },
  });
  return { decide: mutation.mutate, decideAsync: mutation.mutateAsync, isPending: mutation.isPending };
}
