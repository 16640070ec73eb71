import { apiUrl, responseErrorText } from "@/lib/errors";
import { useAuthStore } from "@/stores/auth-store";

/** Sets a BA's tax rates on the server; the reply's `data`, else the whole reply. */
export async function updatePpnPph(baId: string, rates: { ppnPercent: number; pphPercent: number }, idempotencyKey: string): Promise<unknown> {
  const token = useAuthStore.getState().token;
  if (!token) throw new Error("Unauthorized: no access token");
  const res = await fetch(apiUrl(`/berita-acara/${encodeURIComponent(baId)}/ppn-pph`), {
    method: "PATCH",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json", "Idempotency-Key": idempotencyKey },
    body: JSON.stringify(rates),
  });
  if (!res.ok) throw new Error(await responseErrorText(res, "Gagal memperbarui PPN/PPH"));
  const body: unknown = await res.json().catch(() => null);
  return body && typeof body === "object" && "data" in body ? (body as { data: unknown }).data : body;
}
