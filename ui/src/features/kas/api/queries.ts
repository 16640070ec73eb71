import { queryOptions, useQuery } from "@tanstack/react-query";
import { kasKeys } from "@/entities/kas/keys";
import { invoke } from "@/shell";
import { asList } from "@/lib/records";
import { kasService } from "./kas-service";
import { kategoriTransaksiService } from "./kategori-transaksi-service";

// The cash book's cached reads. The queries of one day run only with a day and yield null
// without one.

/** A capital-allocation category as the pickers read it. */
export interface KategoriAlokasiModal {
  id: string;
  kode?: string;
  nama: string;
  keterangan?: string | null;
  isActive?: boolean | number | null;
}

/** A transaction category (`tipe` "pendapatan", "hpp" or "biaya_operasional"). */
export interface KategoriTransaksi {
  id: string;
  kode?: string;
  nama: string;
  tipe?: string;
  isActive?: boolean | number | null;
}

// The pickers need every category: a first page of ten would hide the eleventh from a transfer
// and empty the settings screen's stored ids.
const ALL_CATEGORIES_LIMIT = 1000;

export const isActiveRecord = (r: { isActive?: boolean | number | null }) => r.isActive === true || r.isActive === 1;

export const kasQueries = {
  list: () => queryOptions({ queryKey: kasKeys.all, queryFn: kasService.getKas }),
  tutupBukuBlocking: (tanggal: string | null) =>
    queryOptions({
      queryKey: kasKeys.tutupBukuBlocking(tanggal),
      queryFn: () => (tanggal ? kasService.getTutupBukuBlocking(tanggal) : null),
      enabled: !!tanggal,
    }),
  tutupBukuStatus: (tanggal: string | null) =>
    queryOptions({
      queryKey: kasKeys.tutupBukuStatus(tanggal),
      queryFn: () => (tanggal ? kasService.getTutupBukuStatus(tanggal) : null),
      enabled: !!tanggal,
    }),
  laporanHarianPembukuan: (tanggal: string | null) =>
    queryOptions({
      queryKey: kasKeys.laporanHarianPembukuan(tanggal),
      queryFn: async () => {
        if (!tanggal) return null;
        try {
          return await kasService.getLaporanHarianPembukuan(tanggal);
        } catch (error) {
          console.error("[KAS-LAPORAN-HARIAN-PEMBUKUAN] Error:", error);
          throw error;
        }
      },
      enabled: !!tanggal,
    }),
  kategoriAlokasiModalAll: () =>
    queryOptions({
      queryKey: kasKeys.kategoriAlokasiModalAll,
      queryFn: async () =>
        asList<KategoriAlokasiModal>(
          await invoke("get_kategori_alokasi_modal", { filters: { page: 1, limit: ALL_CATEGORIES_LIMIT } }),
        ),
    }),
  kategoriTransaksi: (filters: { tipe?: string } | null) =>
    queryOptions({
      queryKey: kasKeys.kategoriTransaksi(filters),
      queryFn: async () => {
        try {
          return await kategoriTransaksiService.getKategoriTransaksi(filters ?? {});
        } catch (error) {
          console.error("[PEMBUKUAN-QUERY] Error in useKategoriTransaksiQuery:", error);
          throw error;
        }
      },
    }),
};

export const useKasList = () => useQuery(kasQueries.list());
export const useTutupBukuBlocking = (tanggal: string | null) => useQuery(kasQueries.tutupBukuBlocking(tanggal));
export const useTutupBukuStatus = (tanggal: string | null) => useQuery(kasQueries.tutupBukuStatus(tanggal));
export const useLaporanHarianPembukuan = (tanggal: string | null) => useQuery(kasQueries.laporanHarianPembukuan(tanggal));
export const useKategoriAlokasiModalAll = () => useQuery(kasQueries.kategoriAlokasiModalAll());
export const useKategoriTransaksiQuery = (filters: { tipe?: string } | null) => useQuery(kasQueries.kategoriTransaksi(filters));

/** The balance of one category: the `sisa` of its cash account, 0 without one. */
export function sisaOf(kas: readonly { id: string; sisa?: unknown }[] | undefined, kategoriId: string | null | undefined): number {
  if (!kategoriId) return 0;
  const s = kas?.find((k) => k.id === kategoriId)?.sisa;
  return typeof s === "number" && Number.isFinite(s) ? s : 0;
}
