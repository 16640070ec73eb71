// The shapes and rules of the berita acara service's tax methods (api.ts): the pulled tax
// invoices, the server's billing rows, the e-Faktur update, the PPN deposits and report.
import { restAuthHeaders } from "@/lib/rest";

export interface FakturPajakTagihanRow {
  id: string;
  noFakturPajak?: string | null;
  noFakturPajakDjp?: string | null;
  millId?: string | null;
  noInvoice?: string | null;
  eFakturTanggal?: string | null;
  periodeAwal?: string | null;
  periodeAkhir?: string | null;
  totalTagihanBa?: number | string | null;
  totalTagihanEfaktur?: number | string | null;
  selisih?: number | string | null;
}

export interface FakturPajakTagihanPage {
  data?: FakturPajakTagihanRow[] | null;
  total?: number | null;
}

export interface FakturPajakTagihanDetail {
  fakturPajak?: {
    id?: string;
    noFakturPajak?: string | null;
    status?: string | null;
  } | null;
  tagihan?: {
    noFakturPajakDjp?: string | null;
    eFakturTanggal?: string | null;
    eFakturPath?: string | null;
    totalTagihanEfaktur?: number | string | null;
    totalTagihanBa?: number | string | null;
    selisih?: number | string | null;
  } | null;
  beritaAcara?: {
    id?: string;
    periodeAwal?: string | null;
    periodeAkhir?: string | null;
  } | null;
}

export interface FakturPajakTagihanParams {
  ptId?: string | null;
  millId?: string | null;
  periodeAwal?: string | null;
  periodeAkhir?: string | null;
  limit?: number | null;
  offset?: number | null;
}

export interface EfakturValues {
  noFakturPajakDjp?: string | null;
  eFakturTanggal?: string | null;
  eFakturPath?: string | null;
  totalTagihanEfaktur?: unknown;
}

export interface PembayaranPajakInput {
  tanggalBayar: string;
  masaPajak?: string | null;
  jumlahBayar: number;
  keterangan?: string | null;
  buktiPembayaranUrl?: string | null;
}

export type PpnStatus =
  "kosong" | "belum_setor" | "kurang_setor" | "lunas" | "lebih_setor";

export interface PpnMasaRow {
  masa: string;
  bulan: number;
  nBa?: number;
  nFaktur?: number;
  dpp?: number;
  ppnKeluaran?: number;
  ppnDisetor?: number;
  ppnSisa?: number;
  jatuhTempo?: string | null;
  status?: string;
}

export interface LaporanPpnMasa {
  tahun?: number;
  ringkasan?: {
    totalPpnKeluaran?: number;
    totalPpnSudahFaktur?: number;
    totalPpnDisetor?: number;
    totalPpnSisa?: number;
    totalPphDipotong?: number;
  } | null;
  ringkasanTahunLalu?: {
    totalPpnKeluaran?: number;
    totalPpnDisetor?: number;
  } | null;
  masa?: PpnMasaRow[] | null;
}

export interface FakturPajakListParams {
  ptId?: string;
  status?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  page?: number;
  limit?: number;
}

/** The given values only; a null one counts as not given. */
export function efakturBody(values: EfakturValues): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of [
    "noFakturPajakDjp",
    "eFakturTanggal",
    "eFakturPath",
    "totalTagihanEfaktur",
  ] as const) {
    const v = values[key];
    if (v !== null && v !== undefined) out[key] = v;
  }
  return out;
}

/** The bearer headers while the page holds a session token, else null. */
export function restHeadersOrNull(): Record<string, string> | null {
  try {
    return restAuthHeaders();
  } catch {
    return null;
  }
}
