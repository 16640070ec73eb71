import type { Mill } from "@/entities/mill/types";
import type { Perusahaan } from "@/entities/perusahaan/types";

// Which mills a company dialog offers and starts with.

/** Mills without a company, and when editing, those of this company. */
export function assignableMills(mills: Mill[], companyId: string | undefined): Mill[] {
  return mills.filter((m) => !m.ptId || (companyId !== undefined && m.ptId === companyId));
}

/**
 * The selection an edit starts from: the record's own mills, or when the read carried none,
 * the mills whose company is this one (so saving unchanged never detaches them).
 */
export function initialMillSelection(company: Perusahaan | null, mills: Mill[] | undefined): string[] | undefined {
  if (!company) return [];
  if (Array.isArray(company.mills)) return company.mills.map((m) => m.id);
  if (!mills) return undefined;
  return mills.filter((m) => m.ptId === company.id).map((m) => m.id);
}

export function searchMills(mills: Mill[], text: string): Mill[] {
  const q = text.trim().toLowerCase();
  if (!q) return mills;
  return mills.filter((m) => (m.kode ?? "").toLowerCase().includes(q) || (m.nama ?? "").toLowerCase().includes(q));
}

/** "Pilih Semua": clears all when every shown mill is chosen (by count), else exactly the shown ones. */
export function toggleAll(selected: string[], shown: Mill[]): string[] {
  return selected.length === shown.length ? [] : shown.map((m) => m.id);
}
