import { invoke } from "@/shell";
import { restRead, toQueryString } from "@/lib/rest";

// The open problems other features keep, as the insight cards count them.

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const rowsOf = (v: unknown): Record<string, unknown>[] =>
  (Array.isArray(v) ? v : isObject(v) && Array.isArray(v.data) ? v.data : []).filter(isObject);

/** The open wrong payments of a missing delivery: the reconciliation's list on the server. */
export async function listOpenSalahBayar(): Promise<Record<string, unknown>[]> {
  const query = toQueryString({ status: "open", jenisKesalahan: "missing" });
  return rowsOf(await restRead(`/salah-bayar${query}`));
}

/** The active receivables of the ledger, carried by the back end with the session's token. */
export async function listPiutangAktif(): Promise<Record<string, unknown>[]> {
  return rowsOf(await invoke("get_utang_piutang", { filters: { status: "aktif", jenis: "piutang", limit: 500 } }));
}
