import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { getErrorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { invoke } from "@/shell";
import { refreshAfterWrite } from "@/lib/write-refresh";

// Data health as the server computes it: every call asks the server at once (online only); the
// page, the header's badge and the price pages' banner share these entries.

export interface DataHealthSummary {
  totalIssues?: number;
  issues?: {
    millTanpaPt?: number;
    reflasBermasalah?: number;
    reflasTanpaPt?: number;
    reflasTanpaHargaKontrak?: number;
    baTanpaMill?: number;
    baKembar?: number;
  };
}

export interface MillTanpaPt {
  id: string;
  kode: string;
}

export interface ReflasBermasalah {
  id: string;
  noReflas: string;
  millKode?: string | null;
  tanggalReflas?: string | null;
  tanpaPt: boolean;
  tanpaHarga: boolean;
  butuhMaster: string;
}

export interface BaTanpaMill {
  id: string;
  ptNama?: string | null;
  periodeAwal: string;
  suggestedMillId?: string | null;
  suggestedMillKode?: string | null;
}

export interface BaKembarGroup {
  ptId?: string | null;
  millId?: string | null;
  ptNama?: string | null;
  millKode?: string | null;
  periodeAwal: string;
  periodeAkhir: string;
  members: { matchedItems: number; totalItems: number }[];
}

export interface MillMissingMaster {
  id: string;
  kode: string;
  reflas_count: number;
}

export type MasterType = "mill_pajak_rate" | "harga_tbs" | "harga_brondolan" | "harga_berat_mentah";

export interface FixBaMillResult {
  fixed: number;
  skipped: number;
}

export interface FixReflasResult {
  ptFixed: number;
  hargaFixed: number;
  sisaTanpaPt: number;
  sisaTanpaHargaKontrak: number;
}

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export const dataHealthService = {
  getSummary: async () => (await invoke("get_data_health_summary")) as DataHealthSummary | null,
  getMillsTanpaPt: async () => list<MillTanpaPt>(await invoke("get_data_health_mills_tanpa_pt")),
  getBaTanpaMill: async () => list<BaTanpaMill>(await invoke("get_data_health_ba_tanpa_mill")),
  getBaKembar: async () => list<BaKembarGroup>(await invoke("get_data_health_ba_kembar")),
  getReflasBermasalah: async () => list<ReflasBermasalah>(await invoke("get_data_health_reflas_bermasalah")),
  getMillsMissingMaster: async (masterType: MasterType) =>
    list<MillMissingMaster>(await invoke("get_data_health_mills_missing_master", { masterType })),
  // Without a list every BA without a mill is asked for (an absent key means the same as null).
  fixBaMill: async (baIds?: string[]) => (await invoke("fix_data_health_ba_mill", baIds === undefined ? {} : { baIds })) as FixBaMillResult,
  fixReflas: async () => (await invoke("fix_data_health_reflas")) as FixReflasResult,
};

export const DATA_HEALTH_KEY = ["data-health"] as const;

/** The summary; `enabled` false leaves it unasked (a user without the right sees no badge). */
export function useDataHealthSummary(enabled = true) {
  return useQuery({ queryKey: [...DATA_HEALTH_KEY, "summary"], queryFn: dataHealthService.getSummary, staleTime: 15_000, enabled });
}

export function useMillsTanpaPt(enabled: boolean) {
  return useQuery({ queryKey: [...DATA_HEALTH_KEY, "mills-tanpa-pt"], queryFn: dataHealthService.getMillsTanpaPt, enabled });
}

export function useReflasBermasalah(enabled: boolean) {
  return useQuery({ queryKey: [...DATA_HEALTH_KEY, "reflas-bermasalah"], queryFn: dataHealthService.getReflasBermasalah, enabled });
}

export function useBaTanpaMill(enabled: boolean) {
  return useQuery({ queryKey: [...DATA_HEALTH_KEY, "ba-tanpa-mill"], queryFn: dataHealthService.getBaTanpaMill, enabled });
}

export function useBaKembar(enabled: boolean) {
  return useQuery({ queryKey: [...DATA_HEALTH_KEY, "ba-kembar"], queryFn: dataHealthService.getBaKembar, enabled });
}

export function useMillsMissingMaster(type: MasterType, enabled = true) {
  return useQuery({
    queryKey: [...DATA_HEALTH_KEY, "mills-missing-master", type],
    queryFn: () => dataHealthService.getMillsMissingMaster(type),
    staleTime: 15_000,
    enabled,
  });
}

/** The success notice of the BA fix. */
export function baFixMessage(r: FixBaMillResult): string {
  return `${r.fixed} BA diperbaiki (set mill dari reflas)${r.skipped > 0 ? ` · ${r.skipped} dilewati (tak ada reflas)` : ""}`;
}

/** The success notice of the delivery fix and the warnings for what it could not fill. */
export function reflasFixMessages(r: FixReflasResult): { success: string; warnings: string[] } {
  const warnings: string[] = [];
  if (r.sisaTanpaPt > 0) warnings.push(`${r.sisaTanpaPt} reflas masih tanpa PT — mill-nya belum punya PT. Isi PT mill dulu di Master Mill.`);
  if (r.sisaTanpaHargaKontrak > 0)
    warnings.push(
      `${r.sisaTanpaHargaKontrak} reflas tak bisa dapat harga kontrak — mill-nya belum punya master harga sesuai jenis (Harga TBS/Brondolan/Berat Mentah). Lihat daftar di kartu untuk tahu reflas & mill mana, isi master-nya, lalu Perbaiki lagi.`,
    );
  return { success: `Reflas diperbaiki: ${r.ptFixed} dapat PT, ${r.hargaFixed} dapat harga kontrak`, warnings };
}

// The fixes are never repeated on their own: a failure is told and the user decides.
export function useDataHealthFixes() {
  const client = useQueryClient();
  const reload = () => {
    void refreshAfterWrite(client, [DATA_HEALTH_KEY, ["berita-acaras"], ["reflas"]]);
  };
  const fixBaMillMutation = useMutation({
    mutationFn: (baIds?: string[]) => dataHealthService.fixBaMill(baIds),
    retry: false,
    onSuccess: (r) => {
      reload();
      toast.success(baFixMessage(r));
    },
    onError: (e) => toast.error(getErrorMessage(e, "Gagal memperbaiki BA")),
  });
  const fixReflasMutation = useMutation({
    mutationFn: () => dataHealthService.fixReflas(),
    retry: false,
    onSuccess: (r) => {
      reload();
      const m = reflasFixMessages(r);
      toast.success(m.success);
      for (const w of m.warnings) toast.warning(w);
    },
    onError: (e) => toast.error(getErrorMessage(e, "Gagal memperbaiki reflas")),
  });
  return { fixBaMillMutation, fixReflasMutation };
}
