// The operational tax report for the shared report service: the server's own report first, the
// back end's local computation when the server gives none. Shared code calls no command: the
// caller's api file hands in the local computation.
import { readRestBody, restFetch } from "@/lib/rest";
import { CallError } from "@/shell/errors";
import { useAuthStore } from "@/stores/auth-store";

export interface RekapKategoriPajak {
  kategoriId?: string | null;
  kategori?: string | null;
  /** Only the server's report carries these two. */
  kodeKategori?: string | null;
  referensiType?: string | null;
  jumlahTransaksi?: number | null;
  total?: number | null;
  [key: string]: unknown;
}

export interface LaporanPajakOperasional {
  periode?: { bulan?: string | null; tahun?: string | null } | null;
  rekapPerKategori?: RekapKategoriPajak[] | null;
  totalPengeluaranOperasional?: number | null;
  /**
   * Set on the local computation only: why the server's report could not be read. The device's
   * copy may lack what only the server holds (the nota payments made there), so its totals are
   * no totals of the period.
   */
  serverError?: unknown;
  [key: string]: unknown;
}

export interface LaporanPajakOperasionalParams {
  tahun: string;
  /** "yyyy-MM" */
  bulan?: string;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The server's query: `tahun`, and the month number of `bulan` when it has one ("2025-05" → 5). */
export function pajakOperasionalQuery(tahun: string, bulan?: string): string {
  const params = new URLSearchParams({ tahun });
  if (bulan) {
    const dash = bulan.indexOf("-");
    const part = dash < 0 ? "" : bulan.slice(dash + 1);
    const month = Number.parseInt(part, 10);
    if (part !== "" && Number.isFinite(month))
      params.set("bulan", String(month));
  }
  return params.toString();
}

const OFFLINE = "Laporan server tidak dapat dibaca: perangkat sedang offline.";
const NO_REPORT = "Jawaban server tidak berisi laporan pajak operasional.";

/** The server's report, or why it could not be read. */
async function serverReport(
  tahun: string,
  bulan?: string,
): Promise<{ report: LaporanPajakOperasional } | { error: unknown }> {
  const token = useAuthStore.getState().token;
  if (!token || token === "OFFLINE") return { error: new CallError(OFFLINE, "transport") };
  try {
    const body = await readRestBody(await restFetch(`/reports/pajak-operasional?${pajakOperasionalQuery(tahun, bulan)}`));
    const data = Array.isArray(body) ? null : body.data;
    return data && typeof data === "object" && !Array.isArray(data)
      ? { report: data as LaporanPajakOperasional }
      : { error: new CallError(NO_REPORT, "http_status") };
  } catch (error) {
    console.warn(
      "[LAPORAN-SERVICE] Laporan pajak operasional dari server gagal:",
      messageOf(error),
    );
    return { error };
  }
}

/** The arguments of the local computation: each key only when it holds a value; none at all: undefined. */
export type LaporanPajakLocalArgs =
  { bulan?: string; tahun?: string } | undefined;
export type LaporanPajakLocal = (
  args: LaporanPajakLocalArgs,
) => Promise<LaporanPajakOperasional>;

/** `laporanService.getLaporanPajakOperasional`: the server's report while it answers one, else `local`. */
export async function getLaporanPajakOperasional(
  params: LaporanPajakOperasionalParams,
  local: LaporanPajakLocal,
): Promise<LaporanPajakOperasional> {
  const { tahun, bulan } = params;
  // Without a year there is no server report to ask for; the local one is all there is.
  const fromServer = tahun ? await serverReport(tahun, bulan) : { error: undefined };
  if ("report" in fromServer) return fromServer.report;
  const args: { bulan?: string; tahun?: string } = {};
  if (bulan) args.bulan = bulan;
  if (tahun) args.tahun = tahun;
  try {
    const report = await local(Object.keys(args).length > 0 ? args : undefined);
    return fromServer.error === undefined ? report : { ...report, serverError: fromServer.error };
  } catch (error) {
    console.error(
      "[LAPORAN-SERVICE] Error in getLaporanPajakOperasional:",
      error,
    );
    throw error;
  }
}

/** The methods this file gives the shared report service. */
export const laporanPajakService = { getLaporanPajakOperasional };
