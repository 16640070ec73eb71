// The mill billing screens' own server calls of the report service: the month's production
// report and the payment checklist's tick. REST only, with the session's token.
import { readRestBody, restFetch, type RestInit } from "@/lib/rest";
import { CallError } from "@/shell/errors";

export interface LaporanProduksiParams {
  ptId: string;
  tanggalFrom: string;
  tanggalTo: string;
  millId?: string | null;
}

export interface CeklistPembayaranBody {
  ptId: string;
  reflasIds: string[];
  tanggalVerifikasi: string;
  tahun: number;
}

const TAG = "[LAPORAN-SERVICE]";

// A reply's body; a bare status is told in the call's own words, the kind kept.
async function replyBody(path: string, init: RestInit, name: string, fallback: string): Promise<unknown> {
  try {
    return await readRestBody(await restFetch(path, init));
  } catch (error) {
    if (!(error instanceof CallError)) throw error;
    console.error(TAG, `${name} failed:`, error.kind);
    throw /^HTTP \d+$/.test(error.message) ? new CallError(fallback, error.kind) : error;
  }
}

const dataOf = (body: unknown): unknown =>
  typeof body === "object" && body !== null && !Array.isArray(body) ? (body as Record<string, unknown>).data : undefined;

// RFC 3986 encoding in the given order; a member without a value is left out.
function query(pairs: [string, string | null | undefined][]): string {
  const parts = pairs.filter(([, v]) => v !== null && v !== undefined && v !== "").map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v!)}`);
  return parts.length === 0 ? "" : `?${parts.join("&")}`;
}

export const millReportReads = {
  async getLaporanProduksi(p: LaporanProduksiParams): Promise<unknown> {
    const path = `/berita-acara/laporan-produksi${query([
      ["ptId", p.ptId],
      ["tanggalFrom", p.tanggalFrom],
      ["tanggalTo", p.tanggalTo],
      ["millId", p.millId],
    ])}`;
    const body = await replyBody(path, {}, "laporan-produksi", "Gagal memuat laporan produksi");
    const data = dataOf(body);
    if (typeof data !== "object" || data === null || Array.isArray(data) || !Array.isArray((data as { rows?: unknown }).rows))
      throw new Error("Invalid response from laporan-produksi API");
    return data;
  },

  /**
   * The tick, sent once: `key` names the user's action, so a press after a lost answer is
   * answered with the first answer instead of ticking again.
   */
  async ceklistPembayaranMill(body: CeklistPembayaranBody, key: string): Promise<{ updated: number }> {
    const init = { method: "POST", key, body: JSON.stringify(body) };
    const answer = await replyBody("/berita-acara/ceklist-pembayaran-mill", init, "ceklist-pembayaran-mill", "Gagal ceklis pembayaran mill");
    const data = dataOf(answer);
    return typeof data === "object" && data !== null ? (data as { updated: number }) : { updated: 0 };
  },
};
