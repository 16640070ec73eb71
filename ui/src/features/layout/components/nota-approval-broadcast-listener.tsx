import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { notaDecisionKeys } from "@/entities/nota/keys";
import { subscribeNotaApprovalBroadcast } from "@/lib/nota-approval-broadcast";

/** Mounted once per window: another window's approval decision refreshes this window's notas. */
export function NotaApprovalBroadcastListener() {
  const queryClient = useQueryClient();
  useEffect(
    () =>
      subscribeNotaApprovalBroadcast((notaId) => {
        for (const queryKey of notaDecisionKeys(notaId))
          void queryClient.invalidateQueries({ queryKey });
      }),
    [queryClient],
  );
  return null;
}
