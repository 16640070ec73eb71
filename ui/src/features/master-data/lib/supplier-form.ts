import { z } from "zod";
import type { LinkedBankAccount, Supplier, SupplierIncentive } from "@/entities/supplier/types";

// The supplier dialog's rules: where its accounts come from, which mill may still take which
// incentive type, and which lines an edit sends (only those that changed).

type LineAction = "create" | "update" | "delete";

/** A bank account line of a save, marked with what the save does to it. */
export interface BankAccountLine {
  id?: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isPrimary: boolean;
  isActive?: boolean;
  action?: LineAction;
}

/** An incentive line of a save. */
export interface InsentifLine extends SupplierIncentive {
  action?: LineAction;
}

export interface AccountDraft {
  id?: string;
  namaBank: string;
  noRekening: string;
  atasNama: string;
  isPrimary: boolean;
  isActive: boolean;
}

export interface InsentifDraft {
  id?: string;
  millId: string;
  millKode?: string;
  millNama?: string;
  insentifTipe: "tbs" | "brondolan";
  defaultInsentifHarga: string;
}

export interface SupplierDraft {
  nama: string;
  alamat: string;
  noHp: string;
  noRekening: string;
  namaBank: string;
  namaRekening: string;
  bankAccounts: AccountDraft[];
  supplierDefaultInsentif: InsentifDraft[];
}

export const supplierFormSchema = z.object({
  nama: z.string().min(1, { error: "Nama harus diisi" }),
  alamat: z.string().optional(),
  noHp: z.string().optional(),
  noRekening: z.string().optional(),
  namaBank: z.string().optional(),
  namaRekening: z.string().optional(),
  bankAccounts: z.array(
    z.object({
      id: z.string().optional(),
      namaBank: z.string().min(1, { error: "Nama bank harus diisi" }),
      noRekening: z.string().min(1, { error: "No rekening harus diisi" }),
      atasNama: z.string().min(1, { error: "Atas nama harus diisi" }),
      isPrimary: z.boolean(),
      isActive: z.boolean().default(true),
      action: z.enum(["create", "update", "delete"]).optional(),
    }),
  ),
  supplierDefaultInsentif: z.array(
    z.object({
      id: z.string().optional(),
      millId: z.string().min(1, { error: "Mill harus dipilih" }),
      millKode: z.string().optional(),
      millNama: z.string().optional(),
      insentifTipe: z.enum(["brondolan", "tbs"]),
      defaultInsentifHarga: z.union([z.string(), z.number()]).refine((v) => String(v).trim() !== "" && !Number.isNaN(Number(v)), {
        error: "Default insentif harga harus angka",
      }),
      action: z.enum(["create", "update", "delete"]).optional(),
    }),
  ),
});

const truthy = (v: unknown) => v === true || v === 1;

export function emptySupplierDraft(): SupplierDraft {
  return { nama: "", alamat: "", noHp: "", noRekening: "", namaBank: "", namaRekening: "", bankAccounts: [], supplierDefaultInsentif: [] };
}

export function incentivesOf(s: Supplier): InsentifDraft[] {
  const own = s.supplierDefaultInsentif ?? s._embed?.supplierDefaultInsentif;
  const list = Array.isArray(own) ? own.filter((i) => typeof i === "object" && i !== null) : [];
  return list.map((i) => ({
    id: i.id,
    millId: i.millId,
    millKode: i.millKode,
    millNama: i.millNama,
    insentifTipe: i.insentifTipe === "brondolan" ? "brondolan" : "tbs",
    defaultInsentifHarga: String(i.defaultInsentifHarga ?? ""),
  }));
}

/**
 * The accounts an edit starts from: the record's own list when it has one; else the linked
 * accounts; else one built from the supplier's own bank fields; else none.
 */
export async function resolveAccounts(s: Supplier, readLinked: (id: string) => Promise<LinkedBankAccount[]>): Promise<AccountDraft[]> {
  if (Array.isArray(s.bankAccounts) && s.bankAccounts.length > 0) {
    return s.bankAccounts
      .filter((a) => typeof a === "object" && a !== null && a.isActive !== false)
      .map((a) => ({ id: a.id, namaBank: a.namaBank, noRekening: a.noRekening, atasNama: a.atasNama, isPrimary: a.isPrimary ?? false, isActive: a.isActive ?? true }));
  }
  try {
    const linked = await readLinked(s.id);
    if (linked.length > 0) {
      return linked.map((a) => ({
        id: a.bankAccountId,
        namaBank: a.namaBank,
        noRekening: a.noRekening,
        atasNama: a.atasNama,
        isPrimary: truthy(a.isPrimary),
        isActive: a.isActive === undefined ? true : truthy(a.isActive),
      }));
    }
  } catch {
    // Unreadable links: the supplier still opens, from its own fields or with none.
  }
  if (s.namaBank && s.noRekening) {
    return [{ namaBank: s.namaBank, noRekening: s.noRekening, atasNama: s.namaRekening || s.nama, isPrimary: true, isActive: true }];
  }
  return [];
}

const text = (v: unknown) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

export function supplierDraftOf(s: Supplier, accounts: AccountDraft[]): SupplierDraft {
  return {
    nama: text(s.nama),
    alamat: text(s.alamat),
    noHp: text(s.noHp),
    noRekening: text(s.noRekening),
    namaBank: text(s.namaBank),
    namaRekening: text(s.namaRekening),
    bankAccounts: accounts,
    supplierDefaultInsentif: incentivesOf(s),
  };
}

const accountChanged = (a: AccountDraft, b: AccountDraft) =>
  a.namaBank !== b.namaBank || a.noRekening !== b.noRekening || a.atasNama !== b.atasNama || a.isPrimary !== b.isPrimary;
const insentifChanged = (a: InsentifDraft, b: InsentifDraft) =>
  a.millId !== b.millId || a.insentifTipe !== b.insentifTipe || String(a.defaultInsentifHarga) !== String(b.defaultInsentifHarga);

type Marked<T> = T & { action: "create" | "update" | "delete" };

/** What an edit sends: removed lines as "delete", new ones as "create", changed ones as "update". */
function changes<T extends { id?: string }>(snapshot: T[], form: T[], changed: (a: T, b: T) => boolean, removed: (t: T) => T): Marked<T>[] {
  const out: Marked<T>[] = [];
  const kept = new Set(form.map((f) => f.id).filter(Boolean));
  for (const s of snapshot) if (s.id && !kept.has(s.id)) out.push({ ...removed(s), action: "delete" });
  for (const f of form) {
    if (!f.id) {
      out.push({ ...f, action: "create" });
      continue;
    }
    const before = snapshot.find((s) => s.id === f.id);
    if (!before || changed(f, before)) out.push({ ...f, action: "update" });
  }
  return out;
}

const priceOf = (v: string | number) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** The record of a new supplier: every line is new. */
export function newSupplierPayload(d: SupplierDraft): Record<string, unknown> {
  const bankAccounts: BankAccountLine[] = d.bankAccounts.map((a) => ({
    id: a.id || crypto.randomUUID(),
    namaBank: a.namaBank,
    noRekening: a.noRekening,
    atasNama: a.atasNama,
    isPrimary: a.isPrimary,
    isActive: a.isActive ?? true,
    action: "create",
  }));
  const supplierDefaultInsentif: InsentifLine[] = d.supplierDefaultInsentif.map((i) => ({
    id: i.id ?? "",
    supplierId: "",
    millId: i.millId,
    millKode: i.millKode,
    millNama: i.millNama,
    insentifTipe: i.insentifTipe,
    defaultInsentifHarga: priceOf(i.defaultInsentifHarga),
  }));
  return { ...fieldsOf(d), isActive: true, bankAccounts, supplierDefaultInsentif };
}

/** The record of an edit: the supplier's fields and only the lines that changed. */
export function updateSupplierPayload(supplierId: string, snapshot: Pick<SupplierDraft, "bankAccounts" | "supplierDefaultInsentif">, d: SupplierDraft) {
  const bankAccounts = changes(snapshot.bankAccounts, d.bankAccounts, accountChanged, (a) => ({ ...a, isActive: true })).map((a) => ({
    id: a.id ?? "",
    namaBank: a.namaBank,
    noRekening: a.noRekening,
    atasNama: a.atasNama,
    isPrimary: a.isPrimary,
    isActive: a.isActive ?? true,
    action: a.action,
  }));
  const supplierDefaultInsentif = changes(snapshot.supplierDefaultInsentif, d.supplierDefaultInsentif, insentifChanged, (i) => i).map((i) => ({
    id: i.id ?? "",
    supplierId,
    millId: i.millId,
    millKode: i.millKode,
    millNama: i.millNama,
    insentifTipe: i.insentifTipe,
    defaultInsentifHarga: priceOf(i.defaultInsentifHarga),
    action: i.action,
  }));
  return { ...fieldsOf(d), bankAccounts, supplierDefaultInsentif };
}

function fieldsOf(d: SupplierDraft) {
  return { nama: d.nama, alamat: d.alamat, noHp: d.noHp, noRekening: d.noRekening, namaBank: d.namaBank, namaRekening: d.namaRekening };
}

// ---- incentive types per mill ----------------------------------------------------------

/** The types the other rows already hold for each mill. */
function takenTypes(rows: InsentifDraft[], except: number): Map<string, Set<string>> {
  const taken = new Map<string, Set<string>>();
  rows.forEach((r, i) => {
    if (i === except || !r.millId) return;
    const set = taken.get(r.millId) ?? new Set<string>();
    set.add(r.insentifTipe);
    taken.set(r.millId, set);
  });
  return taken;
}

/** Mills row `index` may pick: those the other rows do not hold in both types. */
export function millsOpenFor<M extends { id: string }>(mills: M[], rows: InsentifDraft[], index: number): M[] {
  const taken = takenTypes(rows, index);
  return mills.filter((m) => (taken.get(m.id)?.size ?? 0) < 2);
}

/** Whether another row already holds `type` for the row's mill. */
export function typeTaken(rows: InsentifDraft[], index: number, type: "tbs" | "brondolan"): boolean {
  const row = rows[index];
  return !!row?.millId && (takenTypes(rows, index).get(row.millId)?.has(type) ?? false);
}

/** The row after a mill is picked: its type moves to the one still free for that mill. */
export function pickMill(rows: InsentifDraft[], index: number, mill: { id: string; kode: string; nama: string }): InsentifDraft {
  const row = rows[index] as InsentifDraft;
  const held = takenTypes(rows, index).get(mill.id);
  let tipe = row.insentifTipe;
  if (held?.has("tbs") && !held.has("brondolan")) tipe = "brondolan";
  else if (held?.has("brondolan") && !held.has("tbs")) tipe = "tbs";
  return { ...row, millId: mill.id, millKode: mill.kode, millNama: mill.nama, insentifTipe: tipe };
}

/** True when every loaded mill already has both types. */
export function allMillsTaken(mills: { id: string }[], rows: InsentifDraft[]): boolean {
  return millsOpenFor(mills, rows, -1).length === 0;
}
