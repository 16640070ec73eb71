import { reflasService, type Reflas, type ReflasBulkError } from "@/entities/reflas/api";
import { getErrorMessage } from "@/lib/errors";
import { invoke } from "@/shell";
import { rowPriceOf, type BulkRequest, type RowPrice } from "../lib/bulk-rows";

// The calls of the day's delivery grid: a mill's prices on a day, whether a number is taken,
// the groups saved one after another, and the nota made from what the server created.

export async function fetchRowPrice(millId: string, tanggal: string): Promise<RowPrice> {
  return rowPriceOf(await invoke("prepare_reflas_form_data", { millId, tanggal }));
}

type Loose = Record<string, unknown>;

/** Whether a number is on a delivery already; a failed search says no. */
export async function isNumberTaken(noReflas: string): Promise<boolean> {
  try {
    const { data } = await reflasService.getReflas({ search: noReflas, limit: 10 });
    return data.some((r) => {
      const o = r as unknown as Loose;
      return (o.noReflas ?? o.no_reflas) === noReflas;
    });
  } catch {
    return false;
  }
}

export interface BulkOutcome {
  created: Reflas[];
  queued: number;
  errors: ReflasBulkError[];
}

/** The groups sent one at a time; a group whose call fails counts each of its items as failed. */
export async function saveGroups(groups: readonly BulkRequest[], save = reflasService.saveReflasBulk): Promise<BulkOutcome> {
  const out: BulkOutcome = { created: [], queued: 0, errors: [] };
  for (const g of groups) {
    try {
      const a = await save(g as unknown as Record<string, unknown>);
      out.created.push(...a.created);
      out.queued += a.queued;
      out.errors.push(...a.errors);
    } catch (error) {
      const message = getErrorMessage(error, "Gagal bulk create reflas");
      g.items.forEach((item, index) => out.errors.push({ index, noReflas: item.noReflas, message }));
    }
  }
  return out;
}

/** The id the server gave a created delivery. */
export function createdId(r: Reflas): string | undefined {
  const o = r as unknown as Loose;
  const id = o.id ?? o.reflasId;
  return typeof id === "string" && id !== "" ? id : undefined;
}

export interface NotaPotongan {
  jenisPotongan: string;
  keterangan?: string;
  nominal: number;
  kreditId?: string | null;
  utangPiutangId?: string | null;
}

// Each key of a created record, in its camelCase form or else its snake_case one.
function pick(o: Loose, camel: string): unknown {
  if (o[camel] !== undefined && o[camel] !== null) return o[camel];
  return o[camel.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)];
}

const wholeOr0 = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? Math.round(v) : 0);

/** One created delivery as a row of the nota it goes on. */
export function notaRowOf(r: Reflas): Loose {
  const o = r as unknown as Loose;
  const row: Loose = {
    id: createdId(r),
    noReflas: pick(o, "noReflas"),
    tanggalReflas: pick(o, "tanggalReflas"),
    millId: pick(o, "millId"),
    supir: pick(o, "supir") ?? null,
    noPolisi: pick(o, "noPolisi") ?? null,
    jenis: pick(o, "jenis") || "TBS",
    bruto: wholeOr0(pick(o, "bruto") ?? pick(o, "beratNetto")),
    gradingPersen: pick(o, "gradingPersen") ?? 0,
    insentifHarga: wholeOr0(pick(o, "insentifHarga")),
    beratMentah: pick(o, "beratMentah") ?? null,
    beratMasak: pick(o, "beratMasak") ?? null,
  };
  for (const key of ["hargaTbs", "hargaBrondolan"]) {
    const v = pick(o, key);
    if (v !== undefined && v !== null) row[key] = v;
  }
  const foto = pick(o, "fotoReflas");
  if (typeof foto === "string" && foto !== "") row.existingFotoReflasPath = foto;
  const suratJalan = pick(o, "fotoSuratJalan");
  if (typeof suratJalan === "string" && suratJalan !== "") row.existingFotoSuratJalanPath = suratJalan;
  return row;
}

export interface NotaRequest {
  tanggalNota: string;
  supplierId: string;
  created: Reflas[];
  potongan: NotaPotongan[];
  createdBy: string;
}

export function notaArgs(n: NotaRequest): Loose {
  return {
    tanggalNota: n.tanggalNota,
    supplierId: n.supplierId,
    reflasBaru: n.created.map(notaRowOf),
    potongan: n.potongan.map((p) => ({ jenisPotongan: p.jenisPotongan, keterangan: p.keterangan ?? "", nominal: p.nominal, utangPiutangId: p.utangPiutangId ?? null })),
    fotoNota: null,
    createdBy: n.createdBy,
  };
}

/** The nota of the created deliveries; its id and number. `key` names the user's action. */
export async function createNotaOf(n: NotaRequest, key: string): Promise<{ id: string; noNota: string }> {
  const answer = (await invoke("create_nota", { args: notaArgs(n), idempotencyKey: key })) as Loose | null;
  const a = answer ?? {};
  const id = a.id ?? a.notaId;
  return { id: typeof id === "string" ? id : "", noNota: typeof a.noNota === "string" ? a.noNota : "" };
}
