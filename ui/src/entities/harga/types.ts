// A row of one of the three price tables (TBS, brondolan, berat mentah): a mill's contract price
// and the price to the supplier, in force from `tanggal`. Stands in until the generated command
// list types the answer.

export interface HargaRow {
  id: string;
  millId: string;
  millKode?: string | null;
  millNama?: string | null;
  tanggal: string;
  hargaKontrak: number;
  hargaKeSupplier: number;
  margin?: number | null;
  createdAt?: string;
  updatedAt?: string;
}

export interface HargaInput {
  millId: string;
  tanggal: string;
  hargaKontrak: number;
  hargaKeSupplier: number;
}

export interface HargaListFilters {
  millId?: string;
  tanggalFrom?: string;
  tanggalTo?: string;
  page?: number;
  limit?: number;
  sortBy?: string;
  sortOrder?: "asc" | "desc";
}
