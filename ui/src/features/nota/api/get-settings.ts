import { useQuery } from "@tanstack/react-query";
import { settingQueries, settingValue } from "@/entities/settings/api";

/** The id of the capital category that pays the notas, or null when none is set. */
export function useNotaKategoriId(): string | null {
  const q = useQuery(settingQueries.one("modal.default_kategori_nota"));
  return settingValue(q.data);
}
