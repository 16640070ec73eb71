import { queryOptions, useMutation, useQueryClient } from "@tanstack/react-query";
import { useActionKeys } from "@/lib/action-key";
import { getErrorMessage } from "@/lib/errors";
import { restRead, restWrite, toQueryString } from "@/lib/rest";
import { toast } from "@/lib/toast";
import { refreshAfterWrite } from "@/lib/write-refresh";

// The company's important documents, kept by the server only; the file itself is uploaded first
// and the document records its address.

export interface Dokumen {
  id: string;
  nama: string;
  kategori: string;
  filePath: string;
  fileType?: string | null;
  fileSize?: number | null;
  tags: string[];
  keterangan: string | null;
  uploadedByNama?: string | null;
  createdAt: string;
}

export interface DokumenCreate {
  nama: string;
  kategori: string;
  filePath: string;
  fileType: string;
  fileSize: number;
  tags: string[];
  keterangan: string | null;
}

export type DokumenUpdate = Pick<DokumenCreate, "nama" | "kategori" | "tags" | "keterangan">;

export interface DokumenParams {
  kategori?: string;
  search?: string;
  limit?: number;
}

const BASE = "/buku-kas/dokumen";
const one = (id: string) => `${BASE}/${encodeURIComponent(id)}`;

/** "?" and the given members, form-encoded (a blank as "+"); nothing when none is given. */
export function dokumenQueryText(params: DokumenParams): string {
  return toQueryString({ kategori: params.kategori, search: params.search, limit: params.limit });
}

export const dokumenService = {
  async list(params: DokumenParams): Promise<{ data?: Dokumen[] }> {
    return restRead(`${BASE}${dokumenQueryText(params)}`);
  },
  async getById(id: string): Promise<Dokumen> {
    return restRead(one(id));
  },
  /** Each write carries `key`, the user's action: pressed again after a lost answer, it applies once. */
  async create(body: DokumenCreate, key: string): Promise<Dokumen> {
    if (body.filePath.startsWith("pending://")) throw new Error("Berkas belum ter-upload ke server; coba lagi saat online.");
    return restWrite("POST", BASE, key, body);
  },
  update(id: string, body: DokumenUpdate, key: string): Promise<Dokumen> {
    return restWrite("PATCH", one(id), key, body);
  },
  async remove(id: string, key: string): Promise<void> {
    await restWrite("DELETE", one(id), key);
  },
};

export const DOKUMEN_KEY = ["buku-kas-dokumen"] as const;

export function dokumenListQuery(params: DokumenParams) {
  return queryOptions({ queryKey: [...DOKUMEN_KEY, params], queryFn: () => dokumenService.list(params) });
}

/**
 * A document write: never repeated on its own, the list reloaded, a toast either way. `v` is what
 * the action sends: the same again after a lost answer carries the same key.
 */
export function useDokumenWrite<V>(run: (v: V, key: string) => Promise<unknown>, success: string, done: () => void) {
  const client = useQueryClient();
  const keys = useActionKeys();
  return useMutation({
    mutationFn: (v: V) => run(v, keys.keyFor(v)),
    onSettled: (_r, error) => keys.settle(error ?? undefined),
    retry: false,
    onSuccess: () => {
      void refreshAfterWrite(client, [DOKUMEN_KEY]);
      toast.success(success);
      done();
    },
    onError: (e) => toast.error(getErrorMessage(e)),
  });
}
