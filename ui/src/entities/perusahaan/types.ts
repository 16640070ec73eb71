// A company (PT) as `get_perusahaan` answers it; stands in until the generated command list types it.

export interface Perusahaan {
  id: string;
  nama: string;
  email?: string | null;
  alamat?: string | null;
  kontakPic?: string | null;
  noHp?: string | null;
  jumlahMill?: number;
  isActive?: boolean;
  /** The company's mills, when the read asked for them (`includeMills`). */
  mills?: { id: string; kode?: string; nama?: string }[] | null;
  createdAt?: string;
  updatedAt?: string;
}

export interface PerusahaanListFilters {
  search?: string;
  isActive?: boolean;
  includeMills?: boolean;
  page?: number;
  limit?: number;
}
