import { useQuery } from "@tanstack/react-query";
import { getSetting, settingQueries, settingValue } from "@/entities/settings/api";
import { invoke } from "@/shell";

export const MODAL_SETTINGS = {
  defaultKategoriNota: "modal.default_kategori_nota",
  defaultKategoriOperasional: "modal.default_kategori_operasional",
  resetTime: "modal.reset_time",
} as const;

/** One setting's record by key, or null; without a key, what the back end answers for none. */
export function getSettings(key: string | null): Promise<unknown> {
  return key === null ? invoke("get_settings", {}) : getSetting(key);
}

export const useSetting = (key: string) => useQuery(settingQueries.one(key));

export { settingValue };
