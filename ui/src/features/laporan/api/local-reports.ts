import { invoke } from "@/shell";
import type { LaporanLocalReads } from "@/lib/laporan-service";

// The back end's reports over the local store; they answer offline too. A command gets `args`
// only when a filter is present.
const withArgs = <T extends object>(args: T | undefined) => (args ? { args } : {});

export const laporanLocalReads: LaporanLocalReads = {
  getLaporanHarian: (args) => invoke("get_laporan_harian", { args }),
  getLaporanReflasNota: (args) => invoke("get_laporan_reflas_nota", withArgs(args)),
  getLaporanLaba: (args) => invoke("get_laporan_laba", withArgs(args)),
  getLaporanKredit: (args) => invoke("get_laporan_kredit", withArgs(args)),
  getLaporanPembayaranMill: (args) => invoke("get_laporan_pembayaran_mill", withArgs(args)),
};
