// The nota as every screen sees it once the nota service has folded the server's `_embed`.
// The server owns every total and status; the screens only read them.

export type NotaStatus = "draft" | "validasi_1" | "validasi_2" | "siap_bayar" | "sebagian" | "lunas" | "ditolak";
export type MetodeBayar = "cash" | "transfer";
export type ApprovalStatus = "approved" | "rejected" | "revision";

export interface NamedRef {
  id?: string;
  nama?: string | null;
}

export interface NotaItem {
  id: string;
  reflasId?: string | null;
  noReflas?: string | null;
  tanggalReflas?: string | null;
  millKode?: string | null;
  supir?: string | null;
  bruto?: number | null;
  beratNetto?: number | null;
  gradingPersen?: number | null;
  gradingKg?: number | null;
  netto?: number | null;
  harga?: number | null;
  hargaStandar?: number | null;
  insentifHarga?: number | null;
  jumlah?: number | null;
  beratMasak?: number | null;
  beratMentah?: number | null;
  hargaBeratMentah?: number | null;
  fotoReflas?: string | null;
}

export interface Potongan {
  id?: string;
  jenisPotongan: string;
  keterangan?: string | null;
  nominal: number;
  kreditId?: string | null;
  utangPiutangId?: string | null;
  pembayaranId?: string | null;
}

export interface Pembayaran {
  id: string;
  urutan?: number | null;
  tanggalBayar?: string | null;
  jumlahBayar: number;
  metodeBayar?: MetodeBayar | string | null;
  keterangan?: string | null;
  buktiTransfer?: string | null;
  needsVerification?: boolean | null;
  verifiedAt?: string | null;
  paidByUser?: NamedRef | null;
  potongan?: Potongan[] | null;
  anggapLunas?: boolean | null;
}

export interface NotaApproval {
  id?: string;
  urutan?: number | null;
  userId?: string | null;
  user?: NamedRef | null;
  status?: ApprovalStatus | string | null;
  catatan?: string | null;
  note?: string | null;
  revisionNote?: string | null;
  approvedAt?: string | null;
  createdBy?: string | null;
}

export interface NotaRevision {
  note?: string | null;
  submittedAt?: string | null;
  resolvedAt?: string | null;
}

export interface Nota {
  id: string;
  noNota: string;
  tanggalNota: string;
  supplierId: string;
  supplier?: (NamedRef & { alamat?: string | null }) | null;
  status: NotaStatus | string;
  totalNilaiReflas?: number | null;
  totalPotongan?: number | null;
  totalHarusBayar?: number | null;
  totalTerbayar?: number | null;
  sisaBelumBayar?: number | null;
  totalPendingPayments?: number | null;
  requiredApprovals?: number | null;
  approvalCount?: number | null;
  jumlahReflas?: number | null;
  fotoNota?: string | null;
  printedAt?: string | null;
  hasKoreksi?: boolean | null;
  isOfflinePayment?: boolean | null;
  needsVerification?: boolean | null;
  createdBy?: string | NamedRef | null;
  createdByNama?: string | null;
  createdAt?: string | null;
  updatedAt?: string | null;
  items?: NotaItem[];
  potongan?: Potongan[];
  pembayaran?: Pembayaran[];
  approvals?: NotaApproval[];
  revisions?: NotaRevision[];
  hasPendingRevision?: boolean | null;
  pendingRevisionByName?: string | null;
  revisionCount?: number | null;
  lastRevisionSubmittedAt?: string | null;
  _embed?: Record<string, unknown>;
}

/** The parameters of a nota list read. */
export interface NotaListParams {
  search?: string;
  supplierId?: string;
  status?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  needMyApproval?: boolean;
  isOfflinePayment?: boolean;
  needsVerification?: boolean;
  printed?: boolean;
  page?: number;
  limit?: number;
  sortBy?: string;
  sortOrder?: string;
}
