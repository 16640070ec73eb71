import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { subscribeNotaApprovalBroadcast } from "@/lib/nota-approval-broadcast";

/** Mounted once per window: another window's approval decision refreshes this window's notas. */
export function NotaApprovalBroadcastListener() {
  const queryClient = useQueryClient();
  useEffect(
    () =>
      subscribeNotaApprovalBroadcast((notaId) => {
        for (const queryKey of [["notas"], ["notas", "approval"], ["notas", "approval", "exists"], ["nota", notaId]])
          void queryClient.invalidateQueries({ queryKey });
      }),
    [queryClient],
  );
  return null;
}
