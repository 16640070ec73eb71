import { queryOptions } from "@tanstack/react-query";
import { invoke } from "@/shell";

// One setting of the installation by key: the setting's record (`{key, value, …}`) or null.

/** Who signs printed notas for the business: written on the company profile page. */
export const NOTA_SIGNATORY_SETTING = "nota.nama_penanda_tangan";

export const settingKeys = {
  all: ["settings"] as const,
  one: (key: string) => ["settings", key] as const,
};

/** The text `value` of a setting's record, when the answer has one. */
export function settingValue(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null || !("value" in answer)) return null;
  const value = (answer as { value: unknown }).value;
  return typeof value === "string" ? value : null;
}

/** One setting's record, or null when there is none. */
export async function getSetting(key: string): Promise<unknown> {
  try {
    return await invoke("get_settings", { key });
  } catch (error) {
    console.error("[SETTINGS] Failed to read setting:", key, error);
    throw error;
  }
}

export const settingQueries = {
  // Always stale: every screen that reads a setting fetches it again when it mounts.
  one: (key: string) => queryOptions({ queryKey: settingKeys.one(key), queryFn: () => getSetting(key), staleTime: 0, refetchOnMount: "always" }),
};
