import { invoke, invokePending } from "@/shell";
import { asList } from "@/lib/records";
import type { BeritaAcara, BeritaAcaraFilters, BeritaAcaraPage } from "./types";

export type { BaMill, BeritaAcara, BeritaAcaraFilters, BeritaAcaraPage, StatusRekonsiliasi } from "./types";

const DEFAULT_LIMIT = 10;

/**
 * The `filters` of the list read: the texts when not empty, `hasInvoice` whenever given, paging
 * when not zero; null when nothing is left. The other keys the command knows are never sent
 * from here.
 */
export function beritaAcaraFilters(f: BeritaAcaraFilters): Record<string, string | number | boolean> | null {
  const out: Record<string, string | number | boolean> = {};
  for (const key of ["ptId", "millId", "periodeFrom", "periodeTo", "statusRekonsiliasi"] as const) {
    const v = f[key];
    if (typeof v === "string" && v !== "") out[key] = v;
  }
  if (typeof f.hasInvoice === "boolean") out.hasInvoice = f.hasInvoice;
  if (typeof f.page === "number" && f.page !== 0) out.page = f.page;
  if (typeof f.limit === "number" && f.limit !== 0) out.limit = f.limit;
  return Object.keys(out).length === 0 ? null : out;
}

export interface EfakturArgs {
  baIds: string[];
  totalTagihan?: number;
  dpp?: number;
  ppn?: number;
  pph?: number;
}

export interface InputPembayaranMillArgs {
  tanggalPembayaran: string;
  jumlahDiterima: number;
  rekeningTujuan?: string | null;
  buktiTransfer?: string | null;
  keterangan?: string | null;
  createdBy: string;
}

export const beritaAcaraService = {
  async getBeritaAcaras(f: BeritaAcaraFilters = {}): Promise<BeritaAcaraPage> {
    const data = asList<BeritaAcara>(await invoke("get_berita_acaras", { filters: beritaAcaraFilters(f) }));
    const page = f.page || 1;
    const limit = f.limit || DEFAULT_LIMIT;
    return { data, meta: { page, limit, total: data.length, totalPages: Math.ceil(data.length / limit) } };
  },
  async getBeritaAcaraById(id: string): Promise<BeritaAcara> {
    const first = asList<BeritaAcara>(await invoke("get_berita_acaras", { id, filters: null }))[0];
    if (first === undefined) throw new Error("Berita acara not found");
    return first;
  },
  createBeritaAcara(record: Record<string, unknown>) {
    return invoke("save_berita_acara", { data: { ...record, id: null } });
  },
  /** Screens may pass a second value; it is not sent: the server matches on its own. */
  rekonsiliasiBA(baId: string) {
    return invoke("rekonsiliasi_ba", { baId });
  },
  batalkanRekonsiliasi(baId: string) {
    return invoke("batal_rekonsiliasi_ba", { baId }) as Promise<{ reflasDilepas?: number; itemDireset?: number }>;
  },
  deleteBeritaAcara(baId: string) {
    return invoke("delete_berita_acara", { baId });
  },
  linkManualBAItem(baId: string, data: { baItemId: string; reflasId: string; updateNoReflasToBA?: boolean }) {
    return invoke("link_manual_ba_item", {
      baId,
      baItemId: data.baItemId,
      reflasId: data.reflasId,
      updateNoReflasToBa: data.updateNoReflasToBA ?? false,
    });
  },
  createInvoice(baId: string) {
    return invokePending("create_invoice", { baId });
  },
  kirimInvoice(invoiceId: string, data: { tanggalKirim: string }) {
    return invokePending("kirim_invoice", { invoiceId, tanggalKirim: data.tanggalKirim });
  },
  inputPembayaranMill(baId: string, data: InputPembayaranMillArgs) {
    return invokePending("input_pembayaran_mill", { baId, ...data });
  },
  createEfakturForMultipleBA(args: EfakturArgs) {
    return invokePending<{ noFakturPajak?: string; noInvoice?: string }>("create_efaktur_for_multiple_ba", { ...args });
  },
};

export const beritaAcaraKeys = {
  lists: ["berita-acaras"] as const,
  list: (filters: object) => ["berita-acaras", filters] as const,
  efakturEligible: (filters: object) => ["berita-acaras", "buat-efaktur-eligible", filters] as const,
  ones: ["berita-acara"] as const,
  one: (id: string) => ["berita-acara", id] as const,
  fakturPajaks: ["faktur-pajaks"] as const,
  fakturPajakTagihan: ["faktur-pajak-tagihan"] as const,
};
