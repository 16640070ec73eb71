import { useQuery } from "@tanstack/react-query";
import { notaKeys } from "@/entities/nota/keys";
import { invokeIfRegistered } from "@/shell";

function total(answer: unknown): number {
  if (Array.isArray(answer)) return answer.length;
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as { total?: unknown; data?: unknown };
  if (typeof a.total === "number") return a.total;
  return Array.isArray(a.data) ? a.data.length : 0;
}

/** True when at least one nota waits for verification; false until the nota commands land. */
export function useApprovalPending(): boolean {
  const q = useQuery({
    queryKey: notaKeys.approvalPending,
    queryFn: async () => {
      const r = await invokeIfRegistered<unknown>("get_notas", { filters: { needsVerification: true, page: 1, limit: 1 } });
      return r.available && total(r.value) > 0;
    },
    staleTime: 60_000,
    refetchOnWindowFocus: false,
  });
  return q.data === true;
}
