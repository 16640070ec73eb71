// The server's billing reports of a company's deliveries to its mills, as the pages read them.
// Amounts are rupiah; a figure the server leaves out counts as 0 where it is shown.

export interface TagihanMillParams {
  ptId: string;
  millId?: string | null;
  tanggalFrom?: string | null;
  tanggalTo?: string | null;
  ppnPercent?: number | null;
  pphPercent?: number | null;
  pembayaranManualOnly?: boolean;
}

export interface TagihanMill {
  ptNama?: string;
  totalTagihan?: number;
  totalDibayar?: number;
  sisa?: number;
  tagihanTbs?: number;
  tagihanPpn?: number;
  dibayarTbs?: number;
  dibayarPpn?: number;
  sisaTbs?: number;
  sisaPpn?: number;
  adaBaKembar?: boolean;
}

export interface TagihanReflasItem {
  id?: string;
  noReflas?: string;
  tanggal?: string;
  beritaAcaraId?: string | null;
  dariBa?: boolean;
  /** Ticked as paid by the mill (a direct transfer without a BA). */
  paidByMill?: boolean;
  netto?: number;
  dpp?: number;
  ppn?: number;
  pph?: number;
  totalTagihan?: number;
}

export interface TagihanPerMill {
  millId?: string;
  millKode?: string;
  millNama?: string;
  ppnPercent?: number;
  pphPercent?: number;
  rateMixed?: boolean;
  items?: TagihanReflasItem[];
  subTotalDpp?: number;
  subTotalPpn?: number;
  subTotalPph?: number;
  subTotalTagihan?: number;
}

export interface HistoryPembayaranTagihan {
  tanggal?: string;
  sumber?: string;
  jumlah?: number;
  keterangan?: string | null;
}

export interface TagihanMillRincian {
  ptNama?: string;
  periodeFrom?: string | null;
  periodeTo?: string | null;
  ppnPercent?: number;
  pphPercent?: number;
  grandTotalDpp?: number;
  grandTotalPpn?: number;
  grandTotalPph?: number;
  grandTotalTagihan?: number;
  totalDibayar?: number;
  sisaTagihan?: number;
  perluValidasiCeklis?: boolean;
  rincianPerMill?: TagihanPerMill[];
  historyPembayaran?: HistoryPembayaranTagihan[];
}

export interface ChecklistParams {
  ptId: string;
  tahun: number;
  tanggalFrom?: string | null;
  tanggalTo?: string | null;
}

export interface ChecklistRow {
  no?: number;
  periode?: string;
  dpp?: number;
  dppBayangan?: number;
  ppn?: number;
  pph?: number;
  jumlah?: number;
  penyesuaian?: number | null;
  ceklisSudah?: number;
  ceklisTotal?: number;
  selisih?: number;
}

export interface ChecklistMonth {
  bulan?: number;
  bulanNama?: string;
  rows?: ChecklistRow[];
  totalDpp?: number;
  totalDppBayangan?: number;
  totalPpn?: number;
  totalPph?: number;
  totalJumlah?: number;
  totalCeklisSudah?: number;
  totalCeklisReflas?: number;
  totalSelisih?: number;
}

export interface ReflasCovered {
  noReflas?: string;
  beritaAcaraId?: string | null;
  tanggalReflas?: string | null;
  millNama?: string | null;
  ptNama?: string | null;
  supplierNama?: string | null;
  netto?: number | null;
  hargaKontrakMill?: number | null;
  jumlahTagihan?: number | null;
}

export interface ChecklistPayment {
  tanggal?: string;
  jumlah?: number;
  buktiFile?: string | null;
  reflasNoReflas?: string[];
  reflasDetail?: ReflasCovered[];
}

export interface LaporanChecklistPembayaran {
  tahun?: number;
  ptNama?: string;
  /** Money sent without a BA that no tick has used yet; what was sent that way; what ticks used. */
  sisaUangUntukCeklis?: number;
  totalPembayaranManual?: number;
  totalSudahDialokasi?: number;
  months?: ChecklistMonth[];
  historyPembayaran?: ChecklistPayment[];
}
