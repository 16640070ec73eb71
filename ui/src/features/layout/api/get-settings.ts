import { useQuery } from "@tanstack/react-query";
import { settingQueries } from "@/entities/settings/api";

/** One setting by key: `{value}` or null; unavailable until the settings commands land. */
export function useSetting(key: string) {
  return useQuery(settingQueries.one(key));
}
