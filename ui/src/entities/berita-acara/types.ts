// A mill's berita acara (BA) as `get_berita_acaras` answers it (camelCase keys; the server may add more).

export type StatusRekonsiliasi = "belum" | "selesai" | "ada_selisih";

export interface BaMill {
  id?: string | null;
  kode?: string | null;
  nama?: string | null;
}

export interface BeritaAcara {
  id: string;
  ptId?: string | null;
  ptNama?: string | null;
  millId?: string | null;
  mill?: BaMill | null;
  mills?: BaMill[] | null;
  periodeAwal?: string | null;
  periodeAkhir?: string | null;
  tanggalTerima?: string | null;
  totalReflas?: number | null;
  totalNetto?: number | null;
  dpp?: number | null;
  ppn?: number | null;
  pph?: number | null;
  totalTagihan?: number | null;
  pembayaranDiterima?: number | null;
  statusPembayaran?: string | null;
  statusRekonsiliasi?: StatusRekonsiliasi | string | null;
  ppnPercent?: number | null;
  pphPercent?: number | null;
  invoiceId?: string | null;
  invoice?: {
    id?: string | null;
    noInvoice?: string | null;
    fakturPajak?: { noFakturPajakDjp?: string | null; eFakturTanggal?: string | null } | null;
  } | null;
  fileBa?: string | null;
  fileBA?: string | null;
  items?: unknown[] | null;
}

/** The filters a screen asks the list for; the service copies what the command takes. */
export interface BeritaAcaraFilters {
  ptId?: string;
  millId?: string;
  periodeFrom?: string;
  periodeTo?: string;
  statusRekonsiliasi?: string;
  hasInvoice?: boolean;
  withItems?: boolean;
  page?: number;
  limit?: number;
}

export interface BeritaAcaraPage {
  data: BeritaAcara[];
  meta: { page: number; limit: number; total: number; totalPages: number };
}
