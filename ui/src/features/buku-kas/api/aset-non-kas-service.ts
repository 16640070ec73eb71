import { queryOptions } from "@tanstack/react-query";
import { restRead, restWrite, toQueryString } from "@/lib/rest";
import { useWrite } from "@/lib/use-write";
import { REPORT_KEYS } from "./buku-kas-report-service";

// The business's assets other than cash and bank, kept on the server only; the balance sheet
// counts the active ones.

export interface AsetNonKas {
  id: string;
  nama: string;
  nominal: number;
  tanggalPerolehan: string | null;
  status: string;
  keterangan: string | null;
}

export type AsetInput = Omit<AsetNonKas, "id">;

export interface AsetFilters {
  search?: string;
  status?: string;
  limit?: number;
}

const BASE = "/buku-kas/aset-non-kas";
const one = (id: string) => `${BASE}/${encodeURIComponent(id)}`;

/** The listed assets, whether the server nested them under `data` or not. */
export function asetRows(answer: unknown): AsetNonKas[] {
  if (Array.isArray(answer)) return answer as AsetNonKas[];
  if (typeof answer === "object" && answer !== null && Array.isArray((answer as { data?: unknown }).data)) return (answer as { data: AsetNonKas[] }).data;
  return [];
}

export const asetNonKasService = {
  list(filters: AsetFilters = {}): Promise<unknown> {
    return restRead(`${BASE}${toQueryString({ ...filters })}`);
  },
  getById(id: string): Promise<AsetNonKas> {
    return restRead<AsetNonKas>(one(id));
  },
  /** `key` names the user's action, so a resend after a lost answer applies once. */
  create(aset: AsetInput, key: string): Promise<unknown> {
    return restWrite("POST", BASE, key, aset);
  },
  update(id: string, aset: Partial<AsetInput>, key: string): Promise<unknown> {
    return restWrite("PATCH", one(id), key, aset);
  },
  async remove(id: string, key: string): Promise<void> {
    await restWrite("DELETE", one(id), key);
  },
};

export const ASET_KEY = ["buku-kas-aset-non-kas"] as const;

/** The list as the screen asks for it: the search when given, the status unless "all", at most 100. */
export function asetListQuery(search: string, status: string) {
  return queryOptions({
    queryKey: [...ASET_KEY, search, status],
    queryFn: async () =>
      asetRows(await asetNonKasService.list({ search: search === "" ? undefined : search, status: status === "all" ? undefined : status, limit: 100 })),
  });
}

/** What an asset write reloads: the list, and the summary and balance sheet that count it. */
const ASET_INVALIDATES = [ASET_KEY, REPORT_KEYS.ringkasan, REPORT_KEYS.neraca] as const;

export function useCreateAset(done: () => void) {
  return useWrite({
    run: (aset: AsetInput, key) => asetNonKasService.create(aset, key),
    invalidates: ASET_INVALIDATES,
    success: "Aset ditambahkan",
    fallback: "Gagal menambahkan aset",
    onDone: done,
  });
}

export function useUpdateAset(done: () => void) {
  return useWrite({
    run: ({ id, aset }: { id: string; aset: AsetInput }, key) => asetNonKasService.update(id, aset, key),
    invalidates: ASET_INVALIDATES,
    success: "Aset diperbarui",
    fallback: "Gagal memperbarui aset",
    onDone: done,
  });
}

export function useRemoveAset(done: () => void) {
  return useWrite({
    run: (aset: AsetNonKas, key) => asetNonKasService.remove(aset.id, key),
    invalidates: ASET_INVALIDATES,
    success: "Aset dihapus",
    fallback: "Gagal menghapus aset",
    onDone: done,
  });
}
