import { useQuery } from "@tanstack/react-query";
import { invokeIfRegistered } from "@/shell";

/** The count of open data problems; unavailable until the data-health commands land. */
export function useDataHealthSummary() {
  return useQuery({
    queryKey: ["data-health", "summary"],
    queryFn: () => invokeIfRegistered<{ totalIssues?: number }>("get_data_health_summary"),
    staleTime: 15_000,
  });
}
