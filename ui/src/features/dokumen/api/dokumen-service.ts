import { queryOptions, useMutation, useQueryClient } from "@tanstack/react-query";
import { getErrorMessage } from "@/lib/errors";
import { readRestReply, restFetch, toQueryString } from "@/lib/rest";
import { toast } from "@/lib/toast";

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
    return readRestReply(await restFetch(`${BASE}${dokumenQueryText(params)}`));
  },
  async getById(id: string): Promise<Dokumen> {
    return readRestReply(await restFetch(one(id)));
  },
  async create(body: DokumenCreate): Promise<Dokumen> {
    if (body.filePath.startsWith("pending://")) throw new Error("Berkas belum ter-upload ke server; coba lagi saat online.");
    return readRestReply(await restFetch(BASE, { method: "POST", body: JSON.stringify(body) }));
  },
  async update(id: string, body: DokumenUpdate): Promise<Dokumen> {
    return readRestReply(await restFetch(one(id), { method: "PATCH", body: JSON.stringify(body) }));
  },
  async remove(id: string): Promise<void> {
    const reply = await restFetch(one(id), { method: "DELETE" });
    if (reply.status < 200 || reply.status > 299) throw new Error(`HTTP ${reply.status}`);
  },
};

export const DOKUMEN_KEY = ["buku-kas-dokumen"] as const;

export function dokumenListQuery(params: DokumenParams) {
  return queryOptions({ queryKey: [...DOKUMEN_KEY, params], queryFn: () => dokumenService.list(params) });
}

/** A document write: never repeated on its own, the list reloaded, a toast either way. */
export function useDokumenWrite<V>(run: (v: V) => Promise<unknown>, success: string, done: () => void) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: run,
    retry: false,
    onSuccess: () => {
      void client.invalidateQueries({ queryKey: DOKUMEN_KEY });
      toast.success(success);
      done();
    },
    onError: (e) => toast.error(getErrorMessage(e)),
  });
}
