import { restWrite } from "@/lib/rest";

/** Sets a BA's tax rates on the server; the reply's `data`, else the whole reply. */
export function updatePpnPph(baId: string, rates: { ppnPercent: number; pphPercent: number }, idempotencyKey: string): Promise<unknown> {
  return restWrite("PATCH", `/berita-acara/${encodeURIComponent(baId)}/ppn-pph`, idempotencyKey, rates);
}
