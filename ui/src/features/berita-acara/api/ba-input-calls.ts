// The calls of the BA input screen besides the save: the mill's tax rates, the mill of a
// delivery number, the BA document's upload and the server's duplicate check.
import { millPajakRateService } from "@/entities/mill-pajak-rate/api";
import { reflasService, type Reflas } from "@/entities/reflas/api";
import { readRestReply, restFetch, toQueryString } from "@/lib/rest";
import { DEFAULT_PPH, DEFAULT_PPN } from "../lib/ba-input-form";
import { uploadFile } from "./upload-image";


export interface Rates {
  ppnPercent: number;
  pphPercent: number;
}

const rate = (v: unknown, fallback: number) => {
  const n = typeof v === "string" && v.trim() !== "" ? Number(v) : v;
  return typeof n === "number" && Number.isFinite(n) ? n : fallback;
};

/** The mill's rates on the period's first day; the defaults without a day or when the look-up fails. */
export async function loadMillRates(millId: string, periodeAwal: string | undefined): Promise<Rates> {
  const defaults = { ppnPercent: DEFAULT_PPN, pphPercent: DEFAULT_PPH };
  if (!periodeAwal) return defaults;
  try {
    const r = await millPajakRateService.getEffective(millId, periodeAwal);
    return { ppnPercent: rate(r?.ppnPercent, DEFAULT_PPN), pphPercent: rate(r?.pphPercent, DEFAULT_PPH) };
  } catch {
    return defaults;
  }
}

/** The delivery holding exactly this number (any case) among the first ten a search finds. */
export async function findReflasByNumber(noReflas: string): Promise<Reflas | undefined> {
  const number = noReflas.trim();
  if (number === "") return undefined;
  const found = await reflasService.getReflas({ search: number, limit: 10, page: 1 });
  return found.data.find((r) => typeof r.noReflas === "string" && r.noReflas.toLowerCase() === number.toLowerCase());
}

/** The mill of a number's delivery when it is one of the company's mills; none on any failure. */
export async function millOfNumber(noReflas: string, companyMillIds: readonly string[] | undefined): Promise<string | undefined> {
  if (noReflas.trim() === "" || !companyMillIds) return undefined;
  try {
    const r = await findReflasByNumber(noReflas);
    return r?.millId && companyMillIds.includes(r.millId) ? r.millId : undefined;
  } catch {
    return undefined;
  }
}

/** The mills of many numbers, a few look-ups at a time. */
export async function millsOfNumbers(numbers: readonly string[], companyMillIds: readonly string[] | undefined): Promise<Map<string, string>> {
  const out = new Map<string, string>();
  const queue = [...numbers];
  const worker = async () => {
    for (let n = queue.shift(); n !== undefined; n = queue.shift()) {
      const mill = await millOfNumber(n, companyMillIds);
      if (mill) out.set(n, mill);
    }
  };
  await Promise.all(Array.from({ length: Math.min(4, queue.length) }, worker));
  return out;
}

export const BA_DOCUMENT_MAX_BYTES = 10 * 1024 * 1024;

/** Uploads the BA document under the day of receipt; its stored address. */
export async function uploadBaDocument(file: File, tanggalTerima: string): Promise<string> {
  const url = await uploadFile("berita-acara", tanggalTerima, file);
  // A parked offline upload has no address the server could keep with the BA.
  if (url.startsWith("pending://")) throw new Error("Upload file BA memerlukan koneksi online");
  return url;
}

export interface ExistingBa {
  createdByNama?: string | null;
  createdAt?: string | null;
  totalReflas?: number | null;
}

export interface DuplicateCheck {
  isDuplicate: boolean;
  existingBA: ExistingBa | null;
}

const NO_DUPLICATE: DuplicateCheck = { isDuplicate: false, existingBA: null };

/** Whether a live BA of the same company, mill and period exists; an error status counts as none. */
export async function checkDuplicateBA(q: { ptId: string; millId?: string | null; periodeAwal: string; periodeAkhir: string }): Promise<DuplicateCheck> {
  const query = toQueryString({ ptId: q.ptId, millId: q.millId || undefined, periodeAwal: q.periodeAwal, periodeAkhir: q.periodeAkhir });
  const reply = await restFetch(`/berita-acara/check-duplicate${query}`);
  if (!reply.ok) {
    void reply.body?.cancel().catch(() => {});
    return NO_DUPLICATE;
  }
  const data = await readRestReply<unknown>(reply);
  if (!data || typeof data !== "object") return NO_DUPLICATE;
  const d = data as { isDuplicate?: unknown; existingBA?: unknown };
  return { isDuplicate: d.isDuplicate === true, existingBA: d.existingBA && typeof d.existingBA === "object" ? (d.existingBA as ExistingBa) : null };
}
