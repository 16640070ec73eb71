import { useQuery } from "@tanstack/react-query";
import { NOTA_SIGNATORY_SETTING, settingQueries } from "@/entities/settings/api";
import { NOTA_SIGNATORY_DEFAULT } from "../lib/print-layout";

// Who signs printed notas for the business is one setting of the installation. Until it is set
// the receipt leaves a dotted line to sign over.
const MAX_NAME = 60;

/** The signatory in a `get_settings` answer, or the default. */
export function signatoryFromSetting(answer: unknown): string {
  const value = typeof answer === "object" && answer !== null && "value" in answer ? (answer as { value: unknown }).value : null;
  const name = typeof value === "string" ? value.trim() : "";
  return name ? name.slice(0, MAX_NAME) : NOTA_SIGNATORY_DEFAULT;
}

export function useNotaSignatory(): string {
  const q = useQuery(settingQueries.one(NOTA_SIGNATORY_SETTING));
  return signatoryFromSetting(q.data ?? null);
}
