import { useQuery } from "@tanstack/react-query";
import { settingQueries } from "@/entities/settings/api";

/** One setting by key: its record or null. */
export function useSetting(key: string) {
  return useQuery(settingQueries.one(key));
}
