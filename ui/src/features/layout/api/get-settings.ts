import { useQuery } from "@tanstack/react-query";
import { invokeIfRegistered } from "@/shell";

/** One setting by key: `{value}` or null; unavailable until the settings commands land. */
export function useSetting(key: string) {
  return useQuery({
    queryKey: ["settings", key],
    queryFn: () => invokeIfRegistered<unknown>("get_settings", { key }),
    refetchOnMount: "always",
  });
}
