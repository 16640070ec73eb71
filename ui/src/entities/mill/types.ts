// A mill (PKS) as `get_mills` answers it; stands in until the generated command list types it.

export interface Mill {
  id: string;
  kode: string;
  nama: string;
  alamat?: string | null;
  kontakPic?: string | null;
  ptId?: string | null;
  ptNama?: string | null;
  isActive?: boolean;
  createdAt?: string;
  updatedAt?: string;
  hargaKontrakTerbaru?: number;
  tanggalHargaKontrak?: string;
}

export interface NamedListFilters {
  search?: string;
  isActive?: boolean;
  page?: number;
  limit?: number;
}
