import { invokeIfRegistered } from "@/shell";

// The deliveries of a supplier that are on no nota yet, for adding to a nota under correction.

export interface AvailableReflas {
  id: string;
  noReflas?: string | null;
  tanggalReflas?: string | null;
  bruto?: number | string | null;
  beratNetto?: number | string | null;
}

/** At most 100; none while the deliveries command is not there. */
export async function getAvailableReflas(supplierId: string): Promise<AvailableReflas[]> {
  const answer = await invokeIfRegistered<unknown>("get_reflas", { id: null, filters: { supplierId, status: "belum_dinota", limit: 100 } });
  return answer.available && Array.isArray(answer.value) ? (answer.value as AvailableReflas[]) : [];
}
