// The mill billing screens' own server calls of the report service: the month's production
// report and the payment checklist's tick. REST only, with the session's token.
import { apiUrl, errorText } from "@/lib/errors";
import { restAuthHeaders } from "@/lib/rest";
import { useAuthStore } from "@/stores/auth-store";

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

function requireToken(): void {
  const token = useAuthStore.getState().token;
  if (!token || token === "OFFLINE") throw new Error("Unauthorized: no access token");
}

async function replyBody(reply: Response): Promise<unknown> {
  try {
    const text = await reply.text();
    return text.trim() === "" ? {} : JSON.parse(text);
  } catch {
    return {};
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
    const url = apiUrl(
      `/berita-acara/laporan-produksi${query([
        ["ptId", p.ptId],
        ["tanggalFrom", p.tanggalFrom],
        ["tanggalTo", p.tanggalTo],
        ["millId", p.millId],
      ])}`,
    );
    requireToken();
    const reply = await fetch(url, { method: "GET", headers: restAuthHeaders() });
    const body = await replyBody(reply);
    if (!reply.ok) {
      console.error(TAG, "laporan-produksi failed:", reply.status);
      throw new Error(errorText(body, "Gagal memuat laporan produksi"));
    }
    const data = dataOf(body);
    if (typeof data !== "object" || data === null || Array.isArray(data) || !Array.isArray((data as { rows?: unknown }).rows))
      throw new Error("Invalid response from laporan-produksi API");
    return data;
  },

  /**
   * The tick, sent once: `key` names the user's action, so a press after a lost answer is
   * answered with the first answer instead of ticking again.
   */
  async ceklistPembayaranMill(body: CeklistPembayaranBody, key?: string): Promise<{ updated: number }> {
    const url = apiUrl("/berita-acara/ceklist-pembayaran-mill");
    requireToken();
    const headers = { ...restAuthHeaders(), ...(key ? { "Idempotency-Key": key } : {}) };
    const reply = await fetch(url, { method: "POST", headers, body: JSON.stringify(body) });
    const answer = await replyBody(reply);
    if (!reply.ok) {
      console.error(TAG, "ceklist-pembayaran-mill failed:", reply.status);
      throw new Error(errorText(answer, "Gagal ceklis pembayaran mill"));
    }
    const data = dataOf(answer);
    return typeof data === "object" && data !== null ? (data as { updated: number }) : { updated: 0 };
  },
};
