// The three billing reads of the report service, straight from the server with the session's
// token. The full report service spreads them in beside its other reads.
import { CallError } from "@/shell/errors";
import type {
  ChecklistParams,
  LaporanChecklistPembayaran,
  TagihanMill,
  TagihanMillParams,
  TagihanMillRincian,
} from "@/lib/laporan-billing-types";
import { readRestBody, restFetch } from "@/lib/rest";

const TAG = "[LAPORAN-SERVICE]";

type Pairs = [string, string | number | boolean | null | undefined][];

// RFC 3986 encoding in the given order; a member without a value is left out.
function billingQuery(pairs: Pairs): string {
  const parts: string[] = [];
  for (const [k, v] of pairs) {
    if (v === null || v === undefined || v === "") continue;
    parts.push(`${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`);
  }
  return parts.length === 0 ? "" : `?${parts.join("&")}`;
}

function tagihanPairs(p: TagihanMillParams): Pairs {
  // The company first: a manual payment belongs to a company, not a mill.
  return [
    ["ptId", p.ptId],
    ["millId", p.millId],
    ["tanggalFrom", p.tanggalFrom],
    ["tanggalTo", p.tanggalTo],
    ["ppnPercent", p.ppnPercent],
    ["pphPercent", p.pphPercent],
    ["pembayaranManualOnly", p.pembayaranManualOnly === true ? "true" : null],
  ];
}

async function readBilling<T>(path: string, name: string, fallback: string): Promise<T> {
  let body: Record<string, unknown> | unknown[];
  try {
    body = await readRestBody(await restFetch(path));
  } catch (error) {
    if (!(error instanceof CallError)) throw error;
    console.error(TAG, `${name} failed:`, error.kind);
    // A bare status says nothing to the user: the screen's own words, the kind kept.
    throw /^HTTP \d+$/.test(error.message) ? new CallError(fallback, error.kind) : error;
  }
  if (Array.isArray(body) || body.data == null) throw new CallError(`Invalid response from ${name} API`, "http_status");
  return body.data as T;
}

export function getTagihanMill(params: TagihanMillParams): Promise<TagihanMill> {
  return readBilling<TagihanMill>(
    `/berita-acara/tagihan-mill${billingQuery(tagihanPairs(params))}`,
    "tagihan-mill",
    "Gagal memuat tagihan mill",
  );
}

export function getTagihanMillRincian(params: TagihanMillParams): Promise<TagihanMillRincian> {
  return readBilling<TagihanMillRincian>(
    `/berita-acara/tagihan-mill-rincian${billingQuery(tagihanPairs(params))}`,
    "tagihan-mill-rincian",
    "Gagal memuat rincian tagihan mill",
  );
}

export function getLaporanChecklistPembayaran(params: ChecklistParams): Promise<LaporanChecklistPembayaran> {
  return readBilling<LaporanChecklistPembayaran>(
    `/berita-acara/laporan-checklist-pembayaran${billingQuery([
      ["ptId", params.ptId],
      ["tahun", params.tahun],
      ["tanggalFrom", params.tanggalFrom],
      ["tanggalTo", params.tanggalTo],
    ])}`,
    "laporan-checklist-pembayaran",
    "Gagal memuat laporan checklist pembayaran",
  );
}
