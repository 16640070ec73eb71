import { queryOptions } from "@tanstack/react-query";
import { invokeIfRegistered } from "@/shell";

// One setting of the installation by key: `{value}` or null; unavailable until the settings
// commands land.

export const settingKeys = {
  one: (key: string) => ["settings", key] as const,
};

export const settingQueries = {
  one: (key: string) =>
    queryOptions({ queryKey: settingKeys.one(key), queryFn: () => invokeIfRegistered<unknown>("get_settings", { key }), refetchOnMount: "always" }),
};
