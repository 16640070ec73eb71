// A delivery (reflas) to a mill as `get_reflas` answers it; stands in until the generated command
// list types the answer.

export type ReflasStatus = "belum_dinota" | "dalam_nota" | "lunas";

/** A delivery to a mill as `get_reflas` answers it (camelCase keys; the server may add more). */
export interface Reflas {
  id: string;
  noReflas: string;
  tanggalReflas: string;
  millId: string;
  millNama?: string | null;
  millKode?: string | null;
  ptNama?: string | null;
  supplierId?: string | null;
  supplierNama?: string | null;
  supir?: string | null;
  noPolisi?: string | null;
  noSuratJalan?: string | null;
  jenis?: string | null;
  bruto?: number | null;
  beratNetto?: number | null;
  gradingPersen?: number | null;
  gradingKg?: number | null;
  netto?: number | null;
  beratMentah?: number | null;
  beratMasak?: number | null;
  hargaKontrakMill?: number | null;
  hargaTbs?: number | null;
  hargaBrondolan?: number | null;
  hargaBeratMentah?: number | null;
  insentifHarga?: number | null;
  nilaiReflas?: number | null;
  status?: ReflasStatus | string | null;
  fotoReflas?: string | null;
  fotoSuratJalan?: string | null;
  isRekonsiliasi?: boolean | null;
  tanggalRekonsiliasi?: string | null;
  paidByMill?: boolean | null;
  tanggalPaidByMill?: string | null;
  paidToSupplier?: boolean | null;
  tanggalPaidToSupplier?: string | null;
  createdByNama?: string | null;
  updatedByNama?: string | null;
  tanggalInput?: string | null;
  createdAt?: string | null;
  updatedAt?: string | null;
  nota?: { id: string; noNota: string; tanggalNota: string } | null;
  beritaAcara?: { periodeAwal: string; periodeAkhir: string; tanggalTerima: string; statusRekonsiliasi: string } | null;
  invoice?: { noInvoice: string; tanggalInvoice: string; status: string } | null;
}

export interface ReflasListOptions {
  search?: string;
  millId?: string;
  ptId?: string;
  supplierId?: string;
  status?: string;
  isRekonsiliasi?: boolean;
  paidByMill?: boolean;
  paidToSupplier?: boolean;
  hasFoto?: boolean;
  supir?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  page?: number;
  limit?: number;
  sortBy?: string;
  sortOrder?: string;
}
