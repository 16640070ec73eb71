import { reflasService } from "@/entities/reflas/api";
import { invoke } from "@/shell";
import { listFilters } from "@/lib/paging";
import type { PickedReflas } from "../lib/create-nota-form";

// The deliveries the nota screens read: the rows of one nota, and those of a supplier that are
// on no nota yet. Only the fields these screens show are named here.

export interface NotaReflas {
  id: string;
  noReflas?: string | null;
  tanggalReflas?: string | null;
  millId?: string | null;
  millKode?: string | null;
  supir?: string | null;
  bruto?: number | string | null;
  beratNetto?: number | string | null;
  netto?: number | string | null;
  gradingPersen?: number | null;
  beratMasak?: number | null;
  beratMentah?: number | null;
  fotoReflas?: string | null;
  fotoSuratJalan?: string | null;
}

const rows = (answer: unknown): NotaReflas[] =>
  (Array.isArray(answer) ? answer : [answer]).filter((r): r is NotaReflas => typeof r === "object" && r !== null && typeof (r as NotaReflas).id === "string");

export async function getReflasById(id: string): Promise<NotaReflas> {
  const found = rows(await invoke("get_reflas", { id, filters: null }))[0];
  if (!found) throw new Error("Reflas tidak ditemukan");
  return found;
}

/** Several deliveries at once; one that cannot be read is left out. */
export async function getReflasByIds(ids: readonly string[]): Promise<Map<string, NotaReflas>> {
  const found = await Promise.allSettled([...new Set(ids)].map(getReflasById));
  const out = new Map<string, NotaReflas>();
  for (const r of found) if (r.status === "fulfilled") out.set(r.value.id, r.value);
  return out;
}

/** The supplier's deliveries that are on no nota yet, at most 100. */
export async function getAvailableReflas(supplierId: string): Promise<NotaReflas[]> {
  return rows(await invoke("get_reflas", { filters: listFilters({ supplierId, status: "belum_dinota", limit: 100 }) }));
}

/** The supplier's deliveries waiting for a nota ("belum_dinota") that match the search, at most 50. */
export async function getOpenReflas(supplierId: string, search: string): Promise<PickedReflas[]> {
  return (await reflasService.getReflas({ status: "belum_dinota", supplierId, search: search || undefined, limit: 50 })).data;
}
