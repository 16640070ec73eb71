import { useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { toCalendarDay } from "@/lib/calendar-day";
import { invoke } from "@/shell";

/**
 * Whether the books keep today (the user's local day) closed to payments. Only an answer whose
 * `canTransact` is exactly false blocks; a check that is loading or failed does not.
 */
export function useTodayBlocked(enabled: boolean): boolean {
  const today = toCalendarDay(new Date());
  const q = useQuery({
    queryKey: kasKeys.tutupBukuBlocking(today),
    queryFn: async () => {
      const answer = await invoke("get_tutup_buku_blocking", { tanggal: today });
      return typeof answer === "object" && answer !== null ? answer : null;
    },
    enabled,
  });
  return (q.data as { canTransact?: unknown } | null | undefined)?.canTransact === false;
}
