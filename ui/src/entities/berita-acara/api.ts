import { invoke, invokePending } from "@/shell";
import { asList } from "@/lib/records";
import { readRestBytes, restFetch, restWrite } from "@/lib/rest";
import {
  efakturBody,
  restHeadersOrNull,
  type EfakturValues,
  type FakturPajakListParams,
  type FakturPajakTagihanDetail,
  type FakturPajakTagihanPage,
  type FakturPajakTagihanParams,
  type LaporanPpnMasa,
  type PembayaranPajakInput,
} from "./pajak";
import type { BeritaAcara, BeritaAcaraFilters, BeritaAcaraPage } from "./types";

export type * from "./pajak";
export type { BaMill, BeritaAcara, BeritaAcaraFilters, BeritaAcaraPage, StatusRekonsiliasi } from "./types";

const DEFAULT_LIMIT = 10;
const CSV_MAX_BYTES = 64 * 1024 * 1024;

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

// The tax methods: the pulled tax invoices, the server's billing rows, the e-Faktur update
// (straight to the server while the page holds a token), the PPN deposits and report, the CSV of
// a period's tax invoices.
const beritaAcaraPajakMethods = {
  async getFakturPajaks(params: FakturPajakListParams = {}) {
    const filters: Record<string, string | number> = {};
    for (const key of [
      "ptId",
      "status",
      "tanggalFrom",
      "tanggalTo",
      "page",
      "limit",
    ] as const) {
      const v = params[key];
      if (v) filters[key] = v;
    }
    const data = asList<Record<string, unknown>>(
      await invoke("get_faktur_pajaks", {
        filters: Object.keys(filters).length > 0 ? filters : null,
      }),
    );
    const limit = params.limit || 10;
    return {
      data,
      meta: {
        page: params.page || 1,
        limit,
        total: data.length,
        totalPages: Math.ceil(data.length / limit),
      },
    };
  },
  getFakturPajakById(id: string) {
    return invoke("get_faktur_pajak_by_id", { id });
  },
  async getFakturPajakTagihanList(
    p: FakturPajakTagihanParams,
  ): Promise<FakturPajakTagihanPage> {
    const args: Record<string, string | number> = {};
    for (const key of [
      "ptId",
      "millId",
      "periodeAwal",
      "periodeAkhir",
      "limit",
      "offset",
    ] as const) {
      const v = p[key];
      if (v !== null && v !== undefined) args[key] = v;
    }
    return ((await invoke("get_faktur_pajak_tagihan", args)) ??
      {}) as FakturPajakTagihanPage;
  },
  async getFakturPajakTagihanDetail(
    id: string,
  ): Promise<FakturPajakTagihanDetail | null> {
    return ((await invoke("get_faktur_pajak_tagihan_detail", { id })) ??
      null) as FakturPajakTagihanDetail | null;
  },
  /** `key` names the user's action: pressed again after a lost answer, the server applies it once. */
  async updateFakturPajakEfaktur(
    fakturPajakId: string,
    values: EfakturValues,
    key: string,
  ): Promise<unknown> {
    const body = efakturBody(values);
    if (restHeadersOrNull())
      return restWrite(
        "PATCH",
        `/berita-acara/faktur-pajak/${encodeURIComponent(fakturPajakId)}`,
        key,
        body,
      );
    return invoke("update_faktur_pajak_efaktur", { fakturPajakId, ...body });
  },
  createPembayaranPajak(input: PembayaranPajakInput) {
    return invoke("create_pembayaran_pajak", {
      tanggalBayar: input.tanggalBayar,
      masaPajak: input.masaPajak ?? undefined,
      jumlahBayar: input.jumlahBayar,
      keterangan: input.keterangan ?? undefined,
      buktiPembayaranUrl: input.buktiPembayaranUrl ?? undefined,
    });
  },
  async getLaporanPpnMasa(tahun: number): Promise<LaporanPpnMasa> {
    return ((await invoke("get_laporan_ppn_masa", { tahun })) ??
      {}) as LaporanPpnMasa;
  },
  /** The server's CSV as it was sent. */
  async exportLaporanPajakCSV(p: {
    tahun: number;
    bulan?: number | null;
  }): Promise<Uint8Array> {
    const query = new URLSearchParams({ tahun: String(p.tahun) });
    if (p.bulan !== null && p.bulan !== undefined)
      query.set("bulan", String(p.bulan));
    const reply = await restFetch(
      `/berita-acara/laporan-pajak/export-csv?${query.toString()}`,
    );
    return (await readRestBytes(reply, CSV_MAX_BYTES, "Gagal export CSV"))
      .bytes;
  },
};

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
  async createEfakturForMultipleBA(args: EfakturArgs) {
    return (await invoke("create_efaktur_for_multiple_ba", { ...args })) as { noFakturPajak?: string; noInvoice?: string } | null;
  },
  ...beritaAcaraPajakMethods,
};

export const beritaAcaraKeys = {
  lists: ["berita-acaras"] as const,
  list: (filters: object) => ["berita-acaras", filters] as const,
  efakturEligible: (filters: object) => ["berita-acaras", "buat-efaktur-eligible", filters] as const,
  ones: ["berita-acara"] as const,
  one: (id: string) => ["berita-acara", id] as const,
  fakturPajaks: ["faktur-pajaks"] as const,
  fakturPajakTagihan: ["faktur-pajak-tagihan"] as const,
  fakturPajakTagihanDetail: ["faktur-pajak-tagihan-detail"] as const,
  laporanPpnMasa: ["laporan-ppn-masa"] as const,
};
