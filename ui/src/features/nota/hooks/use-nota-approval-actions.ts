import { useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { getErrorMessage } from "@/lib/errors";
import { LocalActionStore } from "@/lib/local-actions";
import { postNotaApprovalBroadcast, type NotaApprovalMessageType } from "@/lib/nota-approval-broadcast";
import { toast } from "@/lib/toast";
import { useAuthStore } from "@/stores/auth-store";
import { notaService } from "../api/nota-service";

// Every approval decision of the screens: one call each, never sent twice on its own.

export type ApprovalDecision = "approve" | "reject" | "revision" | "submitRevision" | "markComplete";

interface DecisionRule {
  run: (notaId: string, userId: string, catatan: string | null) => Promise<unknown>;
  ownActions: string[];
  broadcast?: NotaApprovalMessageType;
  success: string;
  failure: string;
}

const RULES: Record<ApprovalDecision, DecisionRule> = {
  approve: {
    run: (id, user, catatan) => notaService.approveNota(id, { catatan }, user),
    ownActions: ["nota_approved", "nota_status_changed"],
    broadcast: "nota-approved",
    success: "Nota berhasil di-approve",
    failure: "Gagal approve nota",
  },
  reject: {
    run: (id, user, catatan) => notaService.rejectNota(id, { catatan: catatan ?? "" }, user),
    ownActions: ["nota_status_changed"],
    broadcast: "nota-rejected",
    success: "Nota ditolak",
    failure: "Gagal menolak nota",
  },
  revision: {
    run: (id, user, catatan) => notaService.requestRevisionNota(id, { catatan: catatan ?? "" }, user),
    ownActions: ["nota_status_changed"],
    success: "Request revisi berhasil dikirim",
    failure: "Gagal request revisi",
  },
  submitRevision: {
    run: (id, user) => notaService.submitRevisionNota(id, user),
    ownActions: [],
    success: "Revisi berhasil diajukan. Menunggu approval admin.",
    failure: "Gagal mengajukan revisi",
  },
  markComplete: {
    run: (id, user) => notaService.markApprovalComplete(id, user),
    ownActions: ["nota_approved", "nota_status_changed"],
    broadcast: "nota-mark-complete",
    success: "Approval ditandakan selesai. Nota status: Siap Bayar",
    failure: "Gagal menandakan approval selesai",
  },
};

/** The approval refresh: every nota list, the approval lists and the mark, and the nota itself. */
export function refreshApproval(queryClient: QueryClient, notaId: string): Promise<unknown> {
  return Promise.all(
    [["notas"], ["notas", "approval"], ["notas", "approval", "exists"], ["nota", notaId]].map((queryKey) =>
      queryClient.invalidateQueries({ queryKey }),
    ),
  );
}

export interface DecisionInput {
  decision: ApprovalDecision;
  notaId: string;
  catatan?: string | null;
}

export function useNotaApprovalActions(onSuccess?: (input: DecisionInput) => void) {
  const queryClient = useQueryClient();
  const mutation = useMutation({
    mutationFn: async (input: DecisionInput) => {
      const user = useAuthStore.getState().user;
      if (!user?.id) throw new Error("User not authenticated");
      return RULES[input.decision].run(input.notaId, user.id, input.catatan ?? null);
    },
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
    },
  });
  return { decide: mutation.mutate, decideAsync: mutation.mutateAsync, isPending: mutation.isPending };
}
