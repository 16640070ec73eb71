import { useQuery } from "@tanstack/react-query";
import { notaKeys } from "@/entities/nota/keys";
import { usePermission } from "@/lib/permissions";
import { RIGHTS } from "@/lib/rights";
import { invokeIfRegistered } from "@/shell";

function total(answer: unknown): number {
  if (Array.isArray(answer)) return answer.length;
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as { total?: unknown; data?: unknown };
  if (typeof a.total === "number") return a.total;
  return Array.isArray(a.data) ? a.data.length : 0;
}

/**
 * True when at least one nota waits for verification; false until the nota commands land, and for
 * a user who may not read notas (the menu's mark is theirs only).
 */
export function useApprovalPending(): boolean {
  const mayRead = usePermission(RIGHTS.nota.read);
  const q = useQuery({
    queryKey: notaKeys.approvalPending,
    queryFn: async () => {
      const r = await invokeIfRegistered<unknown>("get_notas", { filters: { needsVerification: true, page: 1, limit: 1 } });
      return r.available && total(r.value) > 0;
    },
    staleTime: 60_000,
    refetchOnWindowFocus: false,
    enabled: mayRead,
  });
  return q.data === true;
}
