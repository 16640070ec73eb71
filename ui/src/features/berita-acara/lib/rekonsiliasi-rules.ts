// What the reconciliation screen of one BA decides from its data: the per-item status map, the
// groups and steps of the guided view, the counts and rows of the table view, the ranking of the
// manual-link candidates, the merge of twin BAs and the header's buttons.

/** Said once, instead of a refused run, to a user who may save a BA but not reconcile it. */
export const RECONCILE_NEEDS_RIGHT = "Rekonsiliasi otomatis tidak dijalankan: Anda tidak memiliki hak akses rekonsiliasi BA (ba:reconcile). Minta pengguna yang berwenang untuk merekonsiliasi BA ini.";

export type StatusEntry = Record<string, unknown> & { status?: unknown };
export type StatusMap = Record<string, StatusEntry>;

export interface BaItem {
  id?: string;
  noReflas?: string | null;
  netto?: number | null;
  baItemId?: string;
  millId?: string | null;
  tanggalTimbang?: string | null;
  supir?: string | null;
  noPolisi?: string | null;
  statusMatch?: string | null;
  reflasId?: string | null;
  reflas?: unknown;
}

export const MATCH_STATUSES = ["matched", "mismatch", "not_found", "not_match", "not_right", "similar", "wrong_date"] as const;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const orNull = (v: unknown) => (v === undefined ? null : v);

/**
 * The map after the BA was (re)loaded: its `baItemsStatus` as it is; else, from its items, the
 * entries of each reconciled item added to `current`; null when the BA carries neither.
 */
export function statusMapFromBa(ba: unknown, current: StatusMap): StatusMap | null {
  if (!isObject(ba)) return null;
  if (isObject(ba.baItemsStatus)) return { ...(ba.baItemsStatus as StatusMap) };
  if (!Array.isArray(ba.items)) return null;
  const next: StatusMap = { ...current };
  for (const raw of ba.items) {
    if (!isObject(raw)) continue;
    const item = raw as BaItem;
    if (item.statusMatch === undefined || item.statusMatch === null || item.statusMatch === "pending") continue;
    const key = text(item.id) || text(item.noReflas);
    if (!key) continue;
    const reflas = isObject(item.reflas) ? item.reflas : {};
    const supplier = isObject(reflas.supplier) ? reflas.supplier : {};
    const entry: StatusEntry = {
      status: (MATCH_STATUSES as readonly string[]).includes(item.statusMatch) ? item.statusMatch : null,
      nettoSistem: orNull(reflas.netto),
      reflasId: orNull(item.reflasId),
      reflasSupplierNama: orNull(supplier.nama),
      reflasTanggal: orNull(reflas.tanggalReflas ?? item.tanggalTimbang),
      reflasNoReflas: orNull(reflas.noReflas),
      reflasPtId: orNull(reflas.ptId),
      reflasPtNama: orNull(reflas.ptNama),
      reflasMillId: orNull(reflas.millId),
      reflasMillKode: orNull(reflas.millKode),
      reflasMillNama: orNull(reflas.millNama),
      reflasNoReflasPrevious: orNull(reflas.noReflasPrevious),
    };
    next[key] = entry;
    if (text(item.noReflas)) next[item.noReflas as string] = entry;
  }
  return next;
}

/** An item's entry: under its id first, then under its delivery number. */
export function entryOf(map: StatusMap, item: BaItem): StatusEntry | undefined {
  return (item.id !== undefined ? map[item.id] : undefined) ?? (item.noReflas ? map[item.noReflas] : undefined);
}

export function statusOf(map: StatusMap, item: BaItem): string | null {
  const s = entryOf(map, item)?.status;
  return typeof s === "string" ? s : null;
}

// ---- guided view ------------------------------------------------------------------------------

export type GroupKey = "matched" | "similar" | "not_right" | "wrong_date" | "not_found";
export interface Grouped {
  item: BaItem;
  entry: StatusEntry | undefined;
}

/** Every item in one group; "not_found" takes every status but the four others and none. */
export function groupItems(items: readonly BaItem[], map: StatusMap): Record<GroupKey, Grouped[]> {
  const out: Record<GroupKey, Grouped[]> = { matched: [], similar: [], not_right: [], wrong_date: [], not_found: [] };
  for (const item of items) {
    const entry = entryOf(map, item);
    const s = typeof entry?.status === "string" ? entry.status : "";
    const key: GroupKey = s === "matched" || s === "similar" || s === "not_right" || s === "wrong_date" ? s : "not_found";
    out[key].push({ item, entry });
  }
  return out;
}

export type StepKey = "mulai" | GroupKey | "kesimpulan" | "salah_bayar";
export interface Step {
  key: Exclude<StepKey, "matched">;
  label: string;
  tone: "neutral" | "amber" | "orange" | "blue" | "rose" | "green";
  count?: number;
}

export function guidedSteps(reconciled: boolean, groups: Record<GroupKey, Grouped[]>, missingCount: number): Step[] {
  const steps: Step[] = [{ key: "mulai", label: "Mulai", tone: "neutral" }];
  const review: [Exclude<GroupKey, "matched">, string, Step["tone"]][] = [
    ["similar", "Mirip", "amber"],
    ["not_right", "Salah PT", "orange"],
    ["wrong_date", "Salah Tanggal", "blue"],
    ["not_found", "Tidak Ditemukan", "rose"],
  ];
  if (reconciled) for (const [key, label, tone] of review) if (groups[key].length > 0) steps.push({ key, label, tone, count: groups[key].length });
  steps.push({ key: "kesimpulan", label: "Kesimpulan", tone: "green" });
  if (reconciled && missingCount > 0) steps.push({ key: "salah_bayar", label: "Salah Bayar", tone: "rose", count: missingCount });
  return steps;
}

// ---- table view -------------------------------------------------------------------------------

export type TableFilter = "all" | "matched" | "not_right" | "not_found" | "wrong_date" | "similar" | "not_match";

export interface TableCounts {
  matched: number;
  not_right: number;
  not_found: number;
  wrong_date: number;
  similar: number;
  not_match: number;
}

/** Counts per status; Not Found takes "not_found", "mismatch", "checking" and no entry. */
export function tableCounts(items: readonly BaItem[], map: StatusMap): TableCounts {
  const c: TableCounts = { matched: 0, not_right: 0, not_found: 0, wrong_date: 0, similar: 0, not_match: 0 };
  for (const item of items) {
    const s = statusOf(map, item);
    if (s === "matched" || s === "not_right" || s === "wrong_date" || s === "similar" || s === "not_match") c[s] += 1;
    else c.not_found += 1;
  }
  return c;
}

/** The rows a filter keeps (no entry counting as "not_found"), then those whose number holds the search. */
export function filterTableRows(items: readonly BaItem[], map: StatusMap, filter: TableFilter, search: string): BaItem[] {
  const byFilter = items.filter((item) => filter === "all" || (statusOf(map, item) ?? "not_found") === filter);
  const q = search.trim().toLowerCase();
  if (q === "") return byFilter;
  return byFilter.filter((item) => (item.noReflas ?? "").toLowerCase().includes(q));
}

// ---- manual-link candidates -------------------------------------------------------------------

export interface QuickFilters {
  noReflas: string;
  netto: string;
  tanggal: string;
  noPolisi: string;
  supir: string;
}
export const emptyQuickFilters = (): QuickFilters => ({ noReflas: "", netto: "", tanggal: "", noPolisi: "", supir: "" });

export interface CandidateRow {
  id: string;
  noReflas?: string | null;
  tanggalReflas?: string | null;
  netto?: number | null;
  ptNama?: string | null;
  millKode?: string | null;
  supir?: string | null;
  noPolisi?: string | null;
  supplierNama?: string | null;
}

export interface Candidate extends CandidateRow {
  score: number;
  matchedFields: string[];
}

export interface LinkReference {
  noReflas?: string | null;
  nettoBA?: number | null;
  tanggalTimbang?: string | null;
  noPolisi?: string | null;
  supir?: string | null;
}

/** The typed netto without its group marks ("1.500" → 1500); null when no number leads it. */
export function quickNetto(typed: string): number | null {
  const m = /^\s*([+-]?\d+)/.exec(typed.replace(/[.,]/g, ""));
  return m?.[1] ? Number.parseInt(m[1], 10) : null;
}

const upper = (v: unknown) => (typeof v === "string" ? v.trim().toUpperCase() : "");

/** The loaded rows that pass the quick filters, scored and ordered best first. */
export function rankCandidates(rows: readonly CandidateRow[], ref: LinkReference, quick: QuickFilters): Candidate[] {
  const n = typeof ref.nettoBA === "number" && Number.isFinite(ref.nettoBA) ? Math.round(ref.nettoBA) : null;
  const t = ref.tanggalTimbang ?? "";
  const p = upper(ref.noPolisi);
  const s = upper(ref.supir);
  const r = (ref.noReflas ?? "").trim();
  const wantNetto = quick.netto.trim() === "" ? null : quickNetto(quick.netto);
  const out: Candidate[] = [];
  for (const row of rows) {
    const rowNetto = typeof row.netto === "number" ? Math.round(row.netto) : null;
    const day = String(row.tanggalReflas ?? "");
    if (wantNetto !== null && rowNetto !== wantNetto) continue;
    if (quick.tanggal.trim() !== "" && !day.startsWith(quick.tanggal)) continue;
    let score = 0;
    const matchedFields: string[] = [];
    const add = (points: number, field: string) => {
      score += points;
      matchedFields.push(field);
    };
    if (r !== "" && row.noReflas === r) add(5, "no_reflas");
    if (n !== null && rowNetto === n) add(3, "netto");
    if (t !== "" && day.startsWith(t)) add(2, "tanggal");
    if (p !== "" && upper(row.noPolisi) === p) add(2, "nopol");
    if (s !== "" && upper(row.supir) === s) add(1, "supir");
    out.push({ ...row, ptNama: row.ptNama ?? null, score, matchedFields });
  }
  const cmp = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return out.sort((a, b) => b.score - a.score || cmp(String(a.tanggalReflas ?? ""), String(b.tanggalReflas ?? "")) || cmp(String(a.noReflas ?? ""), String(b.noReflas ?? "")));
}

/** Whether a candidate carries the "Top match" badge. */
export function isTopMatch(c: Candidate, ranked: readonly Candidate[]): boolean {
  const top = ranked[0]?.score ?? 0;
  return c.score > 0 && c.score === top;
}

/** The server search of the dialog: the first quick text of number, driver and plate. */
export function candidateSearch(quick: QuickFilters): string | undefined {
  for (const v of [quick.noReflas, quick.supir, quick.noPolisi]) if (v.trim() !== "") return v;
  return undefined;
}

// ---- twins and their merge --------------------------------------------------------------------

export interface MergeCandidate {
  id: string;
  statusRekonsiliasi?: string | null;
  totalItems: number;
  matchedItems: number;
  hasInvoice: boolean;
  createdByNama?: string | null;
  createdAt?: string | null;
}

/** Without invoice the most linked, then the most items, this BA (the first) before a twin; all invoiced: this BA. */
export function defaultMergeTarget(candidates: readonly MergeCandidate[]): string | undefined {
  let best: MergeCandidate | undefined;
  for (const c of candidates) {
    if (c.hasInvoice) continue;
    if (!best || c.matchedItems > best.matchedItems || (c.matchedItems === best.matchedItems && c.totalItems > best.totalItems)) best = c;
  }
  return (best ?? candidates[0])?.id;
}

/** Every candidate but the target that has no invoice. */
export function mergeSources(candidates: readonly MergeCandidate[], targetId: string | undefined): MergeCandidate[] {
  return candidates.filter((c) => c.id !== targetId && !c.hasInvoice);
}

// ---- header ----------------------------------------------------------------------------------

export type HeaderButton = "run" | "rerun" | "rates" | "duplicates" | "cancel" | "delete" | "invoice" | "faktur";

export function headerButtons(view: "wizard" | "tabel", reconciled: boolean, hasInvoice: boolean): HeaderButton[] {
  const out: HeaderButton[] = [];
  if (view === "tabel") out.push(reconciled ? "rerun" : "run");
  out.push("rates", "duplicates");
  if (reconciled && !hasInvoice) out.push("cancel");
  if (!reconciled && !hasInvoice) out.push("delete");
  if (reconciled && hasInvoice) out.push("invoice", "faktur");
  return out;
}

/** A window label from an id: every character but letters, digits, "-" and "_" made "_". */
export function windowLabel(prefix: string, id: string): string {
  return prefix + id.replace(/[^A-Za-z0-9_-]/g, "_");
}

/** The rate a field holds; empty (or unreadable) gives the fixed rate back. */
export function rateOrDefault(typed: string, fallback: number): number {
  if (typed.trim() === "") return fallback;
  const v = Number(typed);
  return Number.isFinite(v) ? v : fallback;
}

/** "0,5" for the PPh label: Indonesian, at most two fraction digits. */
export function percentText(v: number): string {
  return new Intl.NumberFormat("id-ID", { maximumFractionDigits: 2 }).format(v);
}
